/* fopen for the EditorConfig library on Windows: names in UTF-8. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#undef fopen

/* A new wide string of the UTF-8 `text`; NULL if it is not UTF-8. */
static wchar_t* widen(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, NULL, 0);
  if (length <= 0) return NULL;
  wchar_t* wide = malloc(sizeof(wchar_t) * (size_t)length);
  if (wide != NULL && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, length) != length) {
    free(wide);
    wide = NULL;
  }
  return wide;
}

FILE* fopen_utf8(const char* name, const char* mode) {
  wchar_t* wideName = widen(name);
  wchar_t* wideMode = widen(mode);
  FILE* file = NULL;
  if (wideName != NULL && wideMode != NULL) {
    file = _wfopen(wideName, wideMode);
  } else {
    errno = EINVAL;
  }
  free(wideName);
  free(wideMode);
  return file;
}
