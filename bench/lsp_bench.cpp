// lsp_bench: the language server's speed as an editor meets it. Runs
// `vbfmt --lsp` as a client would, through pipes, and times
//  - formatting a generated 1 MB module (textDocument/formatting, from the
//    request sent to the whole response read), against `vbfmt` formatting
//    the same text from standard input to a file, alternating: a module in
//    mixed indentation, and the same module once formatted;
//  - keystrokes in a generated module of 10,000 lines: an incremental
//    didChange that types or deletes a character, until the diagnostics of
//    that version are read.
// Checks on the way that the edits, applied, give what the command line
// gives. Prints "name value" lines for bench/run.sh.
// Usage: lsp_bench VBFMT [RUNS] [KEYSTROKES]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "lsp_edits.h"

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "lsp_bench: %s\n", message.c_str());
  std::exit(1);
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) die(std::string("write: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The server, run as a child with its standard input and output on pipes.
class Server {
 public:
  explicit Server(const char* vbfmt) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) die("pipe");
    pid_ = fork();
    if (pid_ < 0) die("fork");
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execl(vbfmt, vbfmt, "--lsp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  ~Server() {
    close(to_);
    close(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void send(const Json& message) {
    const std::string body = message.dump();
    writeAll(to_, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  // The body of the next message the server sends.
  std::string nextBody() {
    for (;;) {
      const std::size_t headerEnd = buffer_.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        const std::size_t size = std::stoul(buffer_.substr(16, headerEnd - 16));
        if (buffer_.size() >= headerEnd + 4 + size) {
          std::string body = buffer_.substr(headerEnd + 4, size);
          buffer_.erase(0, headerEnd + 4 + size);
          return body;
        }
      }
      char chunk[1 << 16];
      const ssize_t got = read(from_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) die("the server closed its output");
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Reads messages until the response to `id`; returns its body unparsed.
  // The server writes the members of its messages in the order of their
  // names, so a response starts with its id: large responses are not
  // parsed here, so that the time is the server's.
  std::string responseTo(int id) {
    const std::string start = "{\"id\":" + std::to_string(id) + ",";
    for (;;) {
      std::string body = nextBody();
      if (body.starts_with(start)) return body;
    }
  }

  // Reads messages until the diagnostics of `version` of a document.
  Json diagnosticsOf(int version) {
    for (;;) {
      const Json message = Json::parse(nextBody());
      if (message.value("method", "") == "textDocument/publishDiagnostics" &&
          message["params"].value("version", -1) == version) {
        return message["params"]["diagnostics"];
      }
    }
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

Json request(int id, const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json notification(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

void startSession(Server& server, const std::string& uri, const std::string& text) {
  server.send(
      request(0, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", Json::object()}}));
  server.responseTo(0);
  server.send(notification("initialized", Json::object()));
  server.send(notification("textDocument/didOpen",
                           {{"textDocument", {{"uri", uri}, {"languageId", "vb"}, {"version", 1}, {"text", text}}}}));
  server.diagnosticsOf(1);
}

// `text` formatted by the command line, from standard input to a file;
// returns the time the run took.
double formatWithCommandLine(const char* vbfmt, const std::string& inPath, const std::string& outPath) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execl(vbfmt, vbfmt, "--no-editorconfig", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double elapsed = millisecondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("vbfmt failed on the 1 MB module");
  return elapsed;
}

std::string readFile(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) die("cannot read " + path);
  char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

void writeFile(const std::string& path, std::string_view text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
    die("cannot write " + path);
  }
}

std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Times formatting `text` through the server and with the command line,
// alternating; prints the figures under `name`. Returns the command line's
// output.
std::string benchFormatting(const char* vbfmt, int runs, const std::string& text, const char* name) {
  char folder[] = "/tmp/lsp-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) die("mkdtemp");
  const std::string inPath = std::string(folder) + "/in.bas";
  const std::string outPath = std::string(folder) + "/out.bas";
  writeFile(inPath, text);

  Server server(vbfmt);
  startSession(server, "untitled:Module1", text);
  const Json formatting =
      request(1, "textDocument/formatting",
              {{"textDocument", {{"uri", "untitled:Module1"}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
  std::vector<double> cli;
  std::vector<double> lsp;
  std::vector<double> ratios;
  std::string response;
  formatWithCommandLine(vbfmt, inPath, outPath);  // into the page cache
  for (int run = 0; run < runs; ++run) {
    cli.push_back(formatWithCommandLine(vbfmt, inPath, outPath));
    const Clock::time_point start = Clock::now();
    server.send(formatting);
    response = server.responseTo(1);
    lsp.push_back(millisecondsSince(start));
    ratios.push_back(lsp.back() / cli.back());
  }
  const Json edits = Json::parse(response)["result"];
  std::string formatted = readFile(outPath);
  if (appliedEdits(text, edits) != formatted) die("the server's edits do not give what the command line gives");
  std::printf("%s_bytes %zu\n%s_lines %zu\n%s_edits %zu\n%s_response_bytes %zu\n", name, text.size(), name,
              lineCount(text), name, edits.size(), name, response.size());
  std::printf("%s_cli_ms %.2f\n%s_server_ms %.2f\n%s_ratio %.2f\n", name, median(cli), name, median(lsp), name,
              median(ratios));
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  rmdir(folder);
  return formatted;
}

void benchKeystrokes(const char* vbfmt, int keystrokes) {
  // Whole generated modules, to 10,000 lines or a little more.
  std::string text;
  for (std::size_t bytes = 250000; lineCount(text) < 10000; bytes += 5000) text = generateModules(bytes, 2, true, true);
  const std::size_t lines = lineCount(text);
  Server server(vbfmt);
  startSession(server, "untitled:Module2", text);

  // Types a character at the end of a line in the middle of the module,
  // then deletes it, and so on: each a keystroke.
  std::size_t line = lines / 2;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\r', start);
  const std::size_t column = end - start;
  std::vector<double> times;
  std::size_t faults = 0;
  for (int version = 2; version < keystrokes + 2; ++version) {
    const bool typing = version % 2 == 0;
    const Json range = {{"start", {{"line", line}, {"character", column}}},
                        {"end", {{"line", line}, {"character", typing ? column : column + 1}}}};
    const Json change =
        notification("textDocument/didChange", {{"textDocument", {{"uri", "untitled:Module2"}, {"version", version}}},
                                                {"contentChanges", {{{"range", range}, {"text", typing ? "x" : ""}}}}});
    const Clock::time_point begin = Clock::now();
    server.send(change);
    faults += server.diagnosticsOf(version).size();
    times.push_back(millisecondsSince(begin));
  }
  std::printf("keystroke_lines %zu\nkeystroke_bytes %zu\nkeystrokes %zu\nkeystroke_faults %zu\n", lines, text.size(),
              times.size(), faults);
  std::printf("keystroke_ms_median %.3f\nkeystroke_ms_p90 %.3f\n", median(times), percentile(times, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: lsp_bench VBFMT [RUNS] [KEYSTROKES]\n", stderr);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const int keystrokes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 201;
  try {
    // A generated module written in mixed indentation, of which two lines
    // in three change; then the same module formatted, as on a save after
    // formatting, where none does.
    const std::string formatted =
        benchFormatting(argv[1], runs, generateModules(1000000, 1, true, true), "unformatted");
    benchFormatting(argv[1], runs, formatted, "formatted");
    benchKeystrokes(argv[1], keystrokes);
  } catch (const std::exception& error) {  // a response that is no JSON, or lacks what it should hold
    die(error.what());
  }
  return 0;
}
