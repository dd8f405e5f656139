// Deterministic generator of realistic Visual Basic modules, for benchmarks
// and tests: nested procedures and blocks, literals with quotes and
// apostrophes, comments, continued lines, blank lines and mixed
// indentation.
#ifndef VBINDENT_BENCH_GENERATOR_H_
#define VBINDENT_BENCH_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Whole modules, one after another, until the text is at least `bytes`
// long. The same arguments give the same text on every platform. Lines end
// in CR LF when `crlf` is set, in LF otherwise. With `strict`, no comment
// ends in a space and an underscore, which continues a comment on the next
// line and so hides that line's code; the random choices stay the same, so
// only those comments differ.
std::string generateModules(std::size_t bytes, std::uint64_t seed, bool crlf, bool strict = false);

#endif  // VBINDENT_BENCH_GENERATOR_H_
