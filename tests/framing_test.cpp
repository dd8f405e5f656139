// The language server's framing, case by case: header lines, bodies of
// Content-Length bytes, and every way a client's stream can be wrong,
// whether its bytes come at once, one by one or in small pieces; and the
// text replies are written into, read back.
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lsp/protocol.h"

namespace vbfmt {

namespace {

using Kind = MessageReader::Event::Kind;

// What a stream makes: messages and problems in order, and whether a
// message is cut short at its end.
struct Read {
  std::vector<std::pair<Kind, std::string>> events;
  bool midMessage = false;

  bool operator==(const Read&) const = default;
  friend void PrintTo(const Read& read, std::ostream* out) {
    for (const auto& [kind, text] : read.events) {
      *out << (kind == Kind::kMessage ? "message " : "problem ") << testing::PrintToString(text.substr(0, 80)) << "; ";
    }
    *out << (read.midMessage ? "mid-message" : "at rest");
  }
};

// `stream` fed in pieces of `piece` bytes, each followed by all it makes.
Read readInPieces(const std::string& stream, std::size_t piece) {
  MessageReader reader;
  Read read;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(std::string_view(stream).substr(at, piece));
    for (MessageReader::Event event = reader.next(); event.kind != Kind::kNone; event = reader.next()) {
      read.events.emplace_back(event.kind, event.text);
    }
  }
  read.midMessage = reader.midMessage();
  return read;
}

std::pair<Kind, std::string> message(std::string body) { return {Kind::kMessage, std::move(body)}; }
std::pair<Kind, std::string> problem(std::string text) { return {Kind::kProblem, std::move(text)}; }

const std::string kHuge = std::to_string(kMaxMessageBody + 1);

TEST(FramingTest, CutsStreamsIntoBodies) {
  struct Case {
    const char* what;
    std::string stream;
    Read read;
  };
  const Case cases[] = {
      {"nothing", "", {}},
      {"one message", "Content-Length: 2\r\n\r\n{}", {{message("{}")}}},
      {"LF alone ends header lines", "Content-Length: 2\n\n{}", {{message("{}")}}},
      {"the name in any case, blanks around the value", "content-LENGTH:\t 2 \r\n\r\n{}", {{message("{}")}}},
      {"no blank after the colon", "Content-Length:2\r\n\r\n{}", {{message("{}")}}},
      {"an empty body", "Content-Length: 0\r\n\r\n", {{message("")}}},
      {"other header fields",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 3\r\nX-Other: 9\r\n\r\n[1]",
       {{message("[1]")}}},
      {"several messages in one read",
       "Content-Length: 1\r\n\r\n1Content-Length: 2\r\n\r\n22Content-Length: 1\n\n3",
       {{message("1"), message("22"), message("3")}}},
      {"a body holding header-like bytes",
       "Content-Length: 25\r\n\r\nContent-Length: 1\r\n\r\nxy\r\n",
       {{message("Content-Length: 1\r\n\r\nxy\r\n")}}},
      {"the same length twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", {{message("{}")}}},
      {"a truncated body", "Content-Length: 5\r\n\r\n{}", {{}, true}},
      {"a truncated header", "Content-Length: 5\r\n", {{}, true}},
      {"a message, then part of the next", "Content-Length: 1\r\n\r\n1Content", {{message("1")}, true}},
      {"no Content-Length, then a message",
       "Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n1",
       {{problem("a message header without Content-Length; skipped"), message("1")}}},
      {"a field that only starts with the name",
       "Content-Lengths: 1\r\n\r\n",
       {{problem("a message header without Content-Length; skipped")}}},
      {"a length that is no number",
       "Content-Length: two\r\n\r\nContent-Length: 1\r\n\r\n1",
       {{problem("a message header with a Content-Length that is no number; skipped"), message("1")}}},
      {"a negative length",
       "Content-Length: -1\r\n\r\n",
       {{problem("a message header with a Content-Length that is no number; skipped")}}},
      {"a length with more after it",
       "Content-Length: 2 3\r\n\r\n",
       {{problem("a message header with a Content-Length that is no number; skipped")}}},
      {"an empty length",
       "Content-Length:\r\n\r\n",
       {{problem("a message header with a Content-Length that is no number; skipped")}}},
      {"a length past any number",
       "Content-Length: 99999999999999999999999\r\n\r\n",
       {{problem("a message header with a Content-Length that is no number; skipped")}}},
      {"two lengths that differ",
       "Content-Length: 2\r\nContent-Length: 3\r\n\r\n",
       {{problem("a message header with two Content-Lengths that differ; skipped")}}},
      {"a body too large, dropped as it comes, then a message",
       "Content-Length: " + kHuge + "\r\n\r\n" + std::string(kMaxMessageBody + 1, 'x') + "Content-Length: 1\r\n\r\n1",
       {{problem("a message of " + kHuge + " bytes, more than 64 MiB; skipped"), message("1")}}},
      {"a body too large, cut short",
       "Content-Length: " + kHuge + "\r\n\r\nxx",
       {{problem("a message of " + kHuge + " bytes, more than 64 MiB; skipped")}, true}},
      {"a header line too long, then a message",
       std::string(kMaxMessageHeader + 1, 'h') + "\r\n\r\nContent-Length: 1\r\n\r\n1",
       {{problem("a message header longer than 64 KiB; skipped"), message("1")}}},
      {"a header of many lines, too long in all",
       [] {
         std::string lines;
         while (lines.size() <= kMaxMessageHeader) lines += "X-Pad: 0123456789\r\n";
         return lines;
       }() +
           "Content-Length: 1\r\n\r\nContent-Length: 1\r\n\r\n2",
       {{problem("a message header longer than 64 KiB; skipped"), message("2")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      // Byte by byte, a body of 64 MiB takes long; in larger pieces its
      // cases are the same.
      if (piece == 0 || (piece < 4096 && c.stream.size() > kMaxMessageHeader * 4)) continue;
      EXPECT_EQ(readInPieces(c.stream, piece), c.read) << "in pieces of " << piece;
    }
  }
}

// What framedMessage sends reads back as the same body.
TEST(FramingTest, FramedMessagesReadBack) {
  for (const std::string body : {"", "{}", "{\"a\":\"\xC3\xA9\r\n\"}", "Content-Length: 3\r\n\r\n"}) {
    EXPECT_EQ(readInPieces(framedMessage(body) + framedMessage(body), 3), (Read{{message(body), message(body)}}));
  }
}

// Replies are written into JsonText, which makes room as the writer asks
// for it: strings short and long, past the first room and past each time
// it doubles, with bytes to escape and text outside the ASCII range, read
// back as they were written.
TEST(JsonTextTest, WritesWhatReadsBack) {
  const std::string lineOfText = "    x = \"\xC3\xA9\xF0\x9F\x98\x80\"\t' \\ note\r\n";
  std::string longText;
  while (longText.size() < 100000) longText += lineOfText;
  const std::vector<std::string> cases = {
      "", "x", std::string(255, ' '), std::string(257, ' '), lineOfText, std::string("\x01\x1F", 2), longText,
  };
  for (const std::string& text : cases) {
    JsonText out;
    JsonWriter writer(out);
    writer.StartArray();
    for (std::size_t i = 0; i < 3; ++i) {
      writer.StartObject();
      writer.Key("newText");
      writeString(writer, text);
      writer.Key("range");
      writeRange(writer, {i, text.size()}, {i + 1, 0});
      writer.EndObject();
    }
    writer.EndArray();
    const Json read = Json::parse(out.take());
    ASSERT_EQ(read.size(), 3U) << text.size();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(read[i]["newText"], text) << text.size();
      EXPECT_EQ(read[i]["range"], rangeJson({i, text.size()}, {i + 1, 0})) << text.size();
    }
  }
}

}  // namespace

}  // namespace vbfmt
