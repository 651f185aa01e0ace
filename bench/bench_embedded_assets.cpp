// What answering the start page costs in asset decoding: the files index.html
// names (its script, preloads and style sheet) against every file of the
// embedded interface, which a start that decoded the whole table would pay.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

#include "config/embedded_assets.hpp"
#include "shell/asset_service.hpp"

namespace {

using tessaline::shell::AssetService;

std::vector<std::string> start_page_files(const AssetService& assets) {
  std::vector<std::string> files = {"/index.html"};
  auto page = assets.serve("/index.html");
  if (!page) return files;
  const std::string html(page->body.begin(), page->body.end());
  static const std::regex reference(R"re((?:src|href)="(/[^"]+)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), reference), last; it != last; ++it) files.push_back((*it)[1]);
  return files;
}

void serve_all(benchmark::State& state, const std::vector<std::string>& files) {
  const AssetService assets(tessaline::config::embedded_assets());
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& file : files) {
      auto served = assets.serve(file);
      if (!served) {
        state.SkipWithError(served.error().c_str());
        return;
      }
      bytes += served->body.size();
      benchmark::DoNotOptimize(served->body.data());
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["decoded_bytes"] = static_cast<double>(bytes);
}

void BM_StartPageAssets(benchmark::State& state) {
  serve_all(state, start_page_files(AssetService(tessaline::config::embedded_assets())));
}
BENCHMARK(BM_StartPageAssets)->Unit(benchmark::kMillisecond);

// Anchor: every embedded file.
void BM_WholeTable(benchmark::State& state) {
  std::vector<std::string> files;
  for (const auto& asset : tessaline::config::embedded_assets()) files.emplace_back(asset.path);
  serve_all(state, files);
}
BENCHMARK(BM_WholeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
