// build_source and check_source against running the same stand-in compiler directly on the
// same file: what the studio adds (resolving the tools, the shadow folder, moving and finding
// products, cleaning up) on a source folder of 500 entries, side by side in one run.
//
// Checks run back to back, with no pause for typing, so the shadow kept from one check is
// still being put right when the next one starts. Besides the usual case, a check after the
// folder changed (one entry more or less) and a check with nothing kept (the first check of
// a folder) are measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "build/build_service.hpp"
#include "build/check_shadow.hpp"
#include "build/source_check.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace marrow::backend;

class BuildFixture {
 public:
  BuildFixture() {
    const fs::path exe = marrow::platform::executablePath().value_or("");
    const fs::path tools = exe.parent_path().parent_path() / "tests" / "tools";
    root_ = fs::path(marrow::platform::tempFolder()) /
            ("marrow-build-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "src" / "build");
    fs::create_directories(root_ / "mb");
    fs::create_directories(root_ / "vasm");
    for (int i = 0; i < 497; ++i)
      std::ofstream(root_ / "src" / ("part" + std::to_string(i) + ".mbi")) << "' part\n";
    fs::create_directories(root_ / "src" / "assets");
    std::ofstream(root_ / "src" / "main.mbs") << "PRINT 1\n";
    compiler_ = (root_ / "mb" / "marrowbasic").string();
    fs::create_symlink(tools / "marrowbasic" / "marrowbasic_standin", compiler_);
    std::ofstream(compiler_ + ".json") << R"({"products":[{"path":"{stem}.prg"}]})";
    vasm_ = (root_ / "vasm" / "vasm6502_oldstyle").string();
    fs::copy_file(tools / "vasm" / "vasm_standin", vasm_);
    fs::permissions(vasm_, fs::perms(0755));
  }
  ~BuildFixture() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string source() const { return (root_ / "src" / "main.mbs").string(); }
  std::string extra() const { return (root_ / "src" / "extra.mbi").string(); }
  std::string folder() const { return (root_ / "src").string(); }
  const std::string& compiler() const { return compiler_; }
  const std::string& vasm() const { return vasm_; }

 private:
  fs::path root_;
  std::string compiler_;
  std::string vasm_;
};

const BuildFixture& fixture() {
  static const BuildFixture f;
  return f;
}

void runDirect(benchmark::State& state, std::vector<std::string> args) {
  const auto& f = fixture();
  marrow::platform::ProcessSpec invocation;
  invocation.program = f.compiler();
  invocation.args = std::move(args);
  invocation.workingDir = f.folder();
  for (auto _ : state)
    benchmark::DoNotOptimize(marrow::platform::runProcess(invocation).status.success());
}

void BM_Check_DirectCompiler(benchmark::State& state) {
  const auto& f = fixture();
  runDirect(state, {"build", f.source(), "--assembler", f.vasm(), "--set", "target=c64",
                    "--show-warnings"});
}
BENCHMARK(BM_Check_DirectCompiler)->Unit(benchmark::kMillisecond)->UseRealTime();

build::CheckRequest checkRequest() {
  const auto& f = fixture();
  build::CheckRequest r;
  r.sourcePath = f.source();
  r.content = "PRINT 2\n";
  r.compilerPath = f.compiler();
  r.assemblerPath = f.vasm();
  return r;
}

void BM_Check_Studio(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  for (auto _ : state) benchmark::DoNotOptimize(build::checkSource(r).success);
}
BENCHMARK(BM_Check_Studio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Check_Studio_FolderChanged(benchmark::State& state) {
  const auto& f = fixture();
  const build::CheckRequest r = checkRequest();
  bool present = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (present) {
      fs::remove(f.extra());
    } else {
      std::ofstream(f.extra()) << "' extra\n";
    }
    present = !present;
    state.ResumeTiming();
    benchmark::DoNotOptimize(build::checkSource(r).success);
  }
  fs::remove(f.extra());
}
BENCHMARK(BM_Check_Studio_FolderChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Check_Studio_NothingKept(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  build::ShadowStage onTheSpot(std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(build::checkSource(r, onTheSpot).success);
}
BENCHMARK(BM_Check_Studio_NothingKept)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build_DirectCompiler(benchmark::State& state) {
  const auto& f = fixture();
  runDirect(state, {"build", f.source(), "--assembler", f.vasm()});
}
BENCHMARK(BM_Build_DirectCompiler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build_Studio(benchmark::State& state) {
  const auto& f = fixture();
  build::BuildRequest r;
  r.sourcePath = f.source();
  r.compilerPath = f.compiler();
  r.assemblerPath = f.vasm();
  for (auto _ : state) benchmark::DoNotOptimize(build::buildSource(r).artifactPath);
}
BENCHMARK(BM_Build_Studio)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
