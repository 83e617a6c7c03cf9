// The line editor in process on the virtual screen: a line typed key by
// key and accepted with Enter. The line starts on the bottom row, so that
// the echo scrolls rather than ends the line when it wraps. Each key joins
// a new Text, so the time per key must stay flat as the line grows.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/console.h"
#include "platform/virtual/virtual_console.h"
#include "runtime/line_editor.h"

namespace {

// Named as Google Benchmark's reports name it; line_editor_measure reads
// the figures back by this name.
void BM_TypedLine(benchmark::State& state)  // NOLINT(readability-identifier-naming)
{
    const auto keys = static_cast<std::size_t>(state.range(0));
    std::string line;
    for (std::size_t i = 0; i < keys; ++i) {
        line += static_cast<char>('0' + i % 10);
    }
    line += '\r';
    for (auto _ : state) {
        state.PauseTiming();
        virtual_console::reset(80, 25);
        virtual_console::set_input_is_keyboard(true);
        recall_line = Text();
        input_cancelled = 0;
        console_move_cursor(1, 25);
        virtual_console::type(line);
        state.ResumeTiming();
        virtual_console::run([] { benchmark::DoNotOptimize(read_line()); });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(keys));
}

BENCHMARK(BM_TypedLine)->Arg(16)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
