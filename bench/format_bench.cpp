// Throughput of the two formatters on generated modules: formatCode (the
// report formatter) and formatSource (the source formatter), also making
// line ends LF.
#include <benchmark/benchmark.h>

#include <string>

#include "generator.h"
#include "vbfmt/indent.h"
#include "vbindent/format.h"

namespace vbfmt {

namespace {

void BM_FormatCode(benchmark::State& state) {
  const std::string input = generateModules(static_cast<std::size_t>(state.range(0)), 1, false);
  for (auto _ : state) {
    std::string code = input;
    vbindent::formatCode(code, "    ");
    benchmark::DoNotOptimize(code.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_FormatCode)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_FormatSource(benchmark::State& state) {
  const std::string input = generateModules(static_cast<std::size_t>(state.range(0)), 1, true, true);
  for (auto _ : state) {
    const FormatResult result = formatSource(SourceText(input), Style{}, false);
    benchmark::DoNotOptimize(result.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_FormatSource)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// The same with every CR LF line end made LF and trailing blanks kept, as
// a team that checks files out on Linux might ask.
void BM_FormatSourceToLf(benchmark::State& state) {
  const std::string input = generateModules(static_cast<std::size_t>(state.range(0)), 1, true, true);
  const Style style{.trailingBlanks = TrailingBlanks::kKeep, .endOfLine = EndOfLine::kLf};
  for (auto _ : state) {
    const FormatResult result = formatSource(SourceText(input), style, false);
    benchmark::DoNotOptimize(result.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_FormatSourceToLf)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace vbfmt

BENCHMARK_MAIN();
