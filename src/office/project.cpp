// The `dir` stream's records and the `PROJECT` stream's module lines.
#include "office/project.h"

#include <optional>

#include "office/codepage.h"

namespace office {
namespace {

// Record ids of the `dir` stream that the reader needs.
enum : std::uint16_t {
  kCodePage = 0x0003,
  kProjectVersion = 0x0009,
  kTerminator = 0x0010,
  kModuleName = 0x0019,
  kStreamName = 0x001A,
  kModuleStandard = 0x0021,
  kModuleOther = 0x0022,
  kModuleEnd = 0x002B,
  kModuleOffset = 0x0031,
  kStreamNameUnicode = 0x0032,
  kModuleNameUnicode = 0x0047,
};

// Folds the bytes from last to first, so the first byte ends lowest: 19 00 gives 0x0019. An empty
// view gives 0. The callers pass two or four bytes; with more than four, the high ones would be
// shifted out of the 32-bit value.
std::uint32_t littleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// Picks the length by range and puts six bits in each continuation byte: 0xE9 gives 0xC0 | 3 and
// 0x80 | 0x29, so C3 A9. Surrogates and values past 0x10FFFF are not checked for here;
// utf8FromUtf16le passes none.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isAscii(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One record: its id and its data.
struct Record {
  std::uint16_t id = 0;
  // A view into the dir bytes, not a copy, so what a module keeps of it has to be copied into its
  // strings.
  std::string_view data;
};

// Checks what a finished module holds; an empty string when it is whole.
std::string moduleFault(const DirModule& module, bool hasOffset) {
  // The name is tested first because the other two messages quote it.
  if (module.name.empty()) return "a module has no name";
  if (module.streamName.empty()) return "module " + module.name + " has no stream name";
  // A flag rather than a test of sourceOffset, since 0 is a valid offset.
  if (!hasOffset) return "module " + module.name + " has no source offset";
  return {};
}

}  // namespace

std::string utf8FromUtf16le(std::string_view utf16le) {
  std::string out;
  out.reserve(utf16le.size());
  const std::size_t units = utf16le.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = littleEndian(utf16le.substr(i * 2, 2));
    // A high surrogate needs a whole unit after it, hence the test of i + 1. For D83D DE00 the sum
    // below is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = littleEndian(utf16le.substr(i * 2 + 2, 2));
      if (low >= 0xDC00 && low < 0xE000) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // The low half is used up; without this step the loop would meet it again as a lone
        // surrogate.
        ++i;
        continue;
      }
    }
    // A high surrogate without its low half also ends here. The unit after it is not skipped but
    // read on its own in the next round.
    appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  }
  return out;
}

DirInfo parseDir(std::string_view dir, std::size_t maxRecords, std::size_t maxModules) {
  DirInfo info;
  // The module being read: opened by a name record, filled by the records after it, and moved into
  // info.modules by finishModule. The two flags below belong to it and are reset with each new
  // one.
  std::optional<DirModule> module;
  bool hasOffset = false;
  bool unicodeStreamName = false;
  std::size_t at = 0;
  std::size_t records = 0;
  // Drops the modules gathered so far, so an error never comes with a partial list.
  const auto fail = [&info](std::string error) {
    info.error = std::move(error);
    info.modules.clear();
    return info;
  };
  // Checks, converts and stores the open module, and returns the fault or an empty string. With no
  // module open it does nothing, so an end record followed by the next name record stores the
  // module once.
  const auto finishModule = [&]() -> std::string {
    if (!module) return {};
    if (std::string fault = moduleFault(*module, hasOffset); !fault.empty()) return fault;
    // Office 97 keeps names in the code page alone; the compound file
    // names its streams in Unicode.
    std::string failure;
    // Converting waits until the module is complete because a Unicode record may still replace the
    // name. One that came from such a record is UTF-8 already, and a second conversion would
    // garble it.
    if (!unicodeStreamName && !isAscii(module->streamName)) {
      module->streamName = utf8FromCodePage(module->streamName, info.codePage, failure);
    }
    // Only unicodeName is filled in; name keeps its code-page bytes, which are the key under which
    // moduleKinds files the module's kind.
    if (module->unicodeName.empty() && !isAscii(module->name)) {
      module->unicodeName = utf8FromCodePage(module->name, info.codePage, failure);
    }
    // The name itself is not shown: its bytes are what could not be read.
    if (!failure.empty()) return "a module's name: " + failure;
    info.modules.push_back(std::move(*module));
    module.reset();
    return {};
  };
  while (at < dir.size()) {
    if (++records > maxRecords) return fail("the dir stream has more than " + std::to_string(maxRecords) + " records");
    // Six bytes of header: a two-byte id and a four-byte size. This test also keeps the
    // subtraction of 6 in the bounds check below from wrapping.
    if (dir.size() - at < 6) return fail("a dir record is cut short at byte " + std::to_string(at));
    Record record{static_cast<std::uint16_t>(littleEndian(dir.substr(at, 2))), {}};
    std::size_t size = littleEndian(dir.substr(at + 2, 4));
    // Set before the bounds check, so that all six bytes are checked and skipped. Going by the
    // stated 4, the next header would be read two bytes too early.
    if (record.id == kProjectVersion) size = 6;  // says 4: a major (4 bytes) and a minor (2 bytes) follow
    // Compares with what is left instead of adding size to the position, a sum that could overflow
    // where std::size_t has 32 bits.
    if (size > dir.size() - at - 6) return fail("a dir record runs past the stream at byte " + std::to_string(at));
    record.data = dir.substr(at + 6, size);
    at += 6 + size;
    switch (record.id) {
      case kCodePage:
        if (size != 2) return fail("the code page record has the wrong size");
        info.codePage = static_cast<std::uint16_t>(littleEndian(record.data));
        break;
      case kModuleName:
        // A new name also closes the module before it, so a missing end record loses nothing. It
        // must come before the count below, which then includes that module.
        if (std::string fault = finishModule(); !fault.empty()) return fail(fault);
        if (info.modules.size() == maxModules) {
          return fail("the project has more than " + std::to_string(maxModules) + " modules");
        }
        module.emplace();
        module->name = record.data;
        hasOffset = false;
        unicodeStreamName = false;
        break;
      case kModuleNameUnicode:
        // Here as in the cases below, a module record that comes before any name record is
        // skipped.
        if (module) module->unicodeName = utf8FromUtf16le(record.data);
        break;
      case kStreamName:
        // The Unicode name wins whichever of the two records comes first.
        if (module && !unicodeStreamName) module->streamName = record.data;
        break;
      case kStreamNameUnicode:
        if (module) {
          module->streamName = utf8FromUtf16le(record.data);
          unicodeStreamName = true;
        }
        break;
      case kModuleOffset:
        if (size != 4) return fail("a module offset record has the wrong size");
        if (module) {
          // Whether the offset lies within the module's stream is not known here; readModule
          // checks it.
          module->sourceOffset = littleEndian(record.data);
          hasOffset = true;
        }
        break;
      case kModuleStandard:
      case kModuleOther:
        if (module) module->standard = record.id == kModuleStandard;
        break;
      case kModuleEnd:
        if (std::string fault = finishModule(); !fault.empty()) return fail(fault);
        break;
      case kTerminator:
        if (std::string fault = finishModule(); !fault.empty()) return fail(fault);
        // Bytes after the terminator are not read.
        return info;
      default:
        break;  // records the reader does not need, and records it does not know
    }
  }
  // A stream that ends without a terminator is accepted, provided its last module is whole.
  if (std::string fault = finishModule(); !fault.empty()) return fail(fault);
  return info;
}

std::map<std::string, ModuleKind, std::less<>> moduleKinds(std::string_view projectStream) {
  static constexpr struct {
    std::string_view key;
    ModuleKind kind;
  } kKeys[] = {{"Module=", ModuleKind::kStandard},
               {"Class=", ModuleKind::kClass},
               {"Document=", ModuleKind::kDocument},
               {"BaseClass=", ModuleKind::kForm}};
  std::map<std::string, ModuleKind, std::less<>> kinds;
  while (!projectStream.empty()) {
    const std::size_t end = projectStream.find_first_of("\r\n");
    std::string_view line = projectStream.substr(0, end);
    // Cuts after one line-end byte. A CR LF thus leaves an empty line between two real ones, which
    // matches no key.
    projectStream.remove_prefix(end == std::string_view::npos ? projectStream.size() : end + 1);
    if (line.starts_with('[')) break;
    for (const auto& [key, kind] : kKeys) {
      // The keys match from the start of the line and by exact case, so a BaseClass= line is not
      // taken for Class= and the order of kKeys does not matter.
      if (!line.starts_with(key)) continue;
      line.remove_prefix(key.size());
      // A document module's line ends in its cookie: Name/&H00000000.
      if (kind == ModuleKind::kDocument) line = line.substr(0, line.rfind('/'));
      // If a name is listed twice, the later line wins. A document line without a slash is kept
      // whole, since rfind then gives npos.
      kinds[std::string(line)] = kind;
      break;
    }
  }
  return kinds;
}

}  // namespace office
