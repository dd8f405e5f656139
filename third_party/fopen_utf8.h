/* Makes the EditorConfig library open its files by UTF-8 names on Windows,
   where fopen reads a narrow name in the ANSI code page. Included before
   each of the library's sources. */
#ifndef VBINDENT_THIRD_PARTY_FOPEN_UTF8_H_
#define VBINDENT_THIRD_PARTY_FOPEN_UTF8_H_

#include <stdio.h>

/* fopen, with `name` in UTF-8. NULL, with errno set, if it cannot. */
FILE* fopen_utf8(const char* name, const char* mode);

#define fopen fopen_utf8

#endif
