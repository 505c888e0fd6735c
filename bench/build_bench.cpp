// build_source and check_source against running the same stand-in compiler directly on the
// same file: what the studio adds (resolving the tools, the shadow folder, moving and finding
// products, cleaning up) on a source folder of 500 entries, side by side in one run.
//
// Besides the usual check, a check after the folder changed (one entry more or less), the first
// check of a folder, checks without a private folder to keep shadows in, and checks back to
// back are measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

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

bool runDirect(const std::vector<std::string>& args) {
  const auto& f = fixture();
  marrow::platform::ProcessSpec invocation;
  invocation.program = f.compiler();
  invocation.args = args;
  invocation.workingDir = f.folder();
  return marrow::platform::runProcess(invocation).status.success();
}

// Each iteration runs the compiler directly and then the studio's command, so both see the
// same machine even when its speed drifts during the run. The reported time is the studio's;
// "direct_ms" is the direct run's mean and "ratio" the one over the other.
template <class Studio, class Between>
void sideBySide(benchmark::State& state, const std::vector<std::string>& directArgs, Studio studio,
                Between between) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double direct = 0;
  double total = 0;
  for (auto _ : state) {
    between();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(runDirect(directArgs));
    const auto t1 = Clock::now();
    studio();
    const auto t2 = Clock::now();
    direct += seconds(t1 - t0);
    total += seconds(t2 - t1);
    state.SetIterationTime(seconds(t2 - t1));
  }
  state.counters["direct_ms"] = 1000 * direct / static_cast<double>(state.iterations());
  state.counters["ratio"] = total / direct;
}

std::vector<std::string> checkArgs() {
  const auto& f = fixture();
  return {"build", f.source(), "--assembler", f.vasm(), "--set", "target=c64", "--show-warnings"};
}

build::CheckRequest checkRequest() {
  const auto& f = fixture();
  build::CheckRequest r;
  r.sourcePath = f.source();
  r.content = "PRINT 2\n";
  r.compilerPath = f.compiler();
  r.assemblerPath = f.vasm();
  return r;
}

void BM_Check(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  sideBySide(
      state, checkArgs(), [&] { benchmark::DoNotOptimize(build::checkSource(r).success); }, [] {});
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->UseManualTime();

// One entry more or less in the folder before every check.
void BM_Check_FolderChanged(benchmark::State& state) {
  const auto& f = fixture();
  const build::CheckRequest r = checkRequest();
  bool present = false;
  sideBySide(
      state, checkArgs(), [&] { benchmark::DoNotOptimize(build::checkSource(r).success); },
      [&] {
        if (present) {
          fs::remove(f.extra());
        } else {
          std::ofstream(f.extra()) << "' extra\n";
        }
        present = !present;
      });
  fs::remove(f.extra());
}
BENCHMARK(BM_Check_FolderChanged)->Unit(benchmark::kMillisecond)->UseManualTime();

// The first check of a folder: nothing kept yet, so the shadow is made on the spot (and still
// taken out by a rename afterwards).
void BM_Check_FirstOfAFolder(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  const std::string parent = fs::path(marrow::platform::tempFolder()) /
                             ("marrow-build-bench-stage-" + std::to_string(::getpid()));
  std::unique_ptr<build::ShadowStage> stage;
  sideBySide(
      state, checkArgs(), [&] { benchmark::DoNotOptimize(build::checkSource(r, *stage).success); },
      [&] {
        stage.reset();
        stage = std::make_unique<build::ShadowStage>(parent);
      });
  stage.reset();
  fs::remove_all(parent);
}
BENCHMARK(BM_Check_FirstOfAFolder)->Unit(benchmark::kMillisecond)->UseManualTime();

// No private folder at all: every shadow is made and deleted on the spot.
void BM_Check_NothingKept(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  build::ShadowStage onTheSpot(std::nullopt);
  sideBySide(
      state, checkArgs(),
      [&] { benchmark::DoNotOptimize(build::checkSource(r, onTheSpot).success); }, [] {});
}
BENCHMARK(BM_Check_NothingKept)->Unit(benchmark::kMillisecond)->UseManualTime();

// Checks with nothing in between, so each may wait for the last one's shadow to be put right.
void BM_Check_BackToBack(benchmark::State& state) {
  const build::CheckRequest r = checkRequest();
  for (auto _ : state) benchmark::DoNotOptimize(build::checkSource(r).success);
}
BENCHMARK(BM_Check_BackToBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build(benchmark::State& state) {
  const auto& f = fixture();
  build::BuildRequest r;
  r.sourcePath = f.source();
  r.compilerPath = f.compiler();
  r.assemblerPath = f.vasm();
  sideBySide(
      state, {"build", f.source(), "--assembler", f.vasm()},
      [&] { benchmark::DoNotOptimize(build::buildSource(r).artifactPath); }, [] {});
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
