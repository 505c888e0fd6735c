/*
 * Drives commands by name through a CommandTable, a TaskPool and a Dispatcher, and checks the JSON
 * text that comes back. Bodies run on pool threads and answer through a callback, which a small
 * helper turns into a blocking call. A body's return value becomes the payload of a successful
 * Outcome, while a CommandError or a bad argument becomes a JSON string in a failed one. The last
 * test checks where the content policy is placed in an HTML page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"

using namespace marrow::backend;

namespace {

// The callback holds a reference to the local promise, so this must block in get() until the reply
// arrives. When dispatch returns false no reply is awaited, and the bare word "declined", which is
// not valid JSON, marks that case apart from a command's own error.
Outcome call(Dispatcher& d, std::string_view name, std::string args) {
  std::promise<Outcome> p;
  auto f = p.get_future();
  if (!d.dispatch(name, std::move(args), [&p](Outcome o) { p.set_value(std::move(o)); })) {
    return {false, "declined"};
  }
  return f.get();
}

}  // namespace

TEST(CommandTable, ErrorConventionAndArgumentDecoding) {
  CommandTable table;
  // Atomic because the body increments it on a pool thread while the test reads it here.
  std::atomic<int> bodyRuns{0};
  table.add("echo", [&](const Args& a) {
    const std::string path = a.string("path");  // arguments decode before any work
    ++bodyRuns;
    return Json(path);
  });
  table.add("fails", [](const Args&) -> Json { throw CommandError("Could not do it."); });
  // The table and the pool are declared before the dispatcher, so they are destroyed after it.
  TaskPool pool;
  Dispatcher d(table, pool);

  EXPECT_EQ(call(d, "echo", R"({"path":"/x"})").payloadJson, R"("/x")");
  const auto missing = call(d, "echo", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.payloadJson, R"("invalid arguments for `echo`: missing field `path`")");
  EXPECT_EQ(call(d, "echo", R"({"path":1})").payloadJson,
            R"("invalid arguments for `echo`: expected a string for `path`")");
  EXPECT_EQ(call(d, "echo", "[1").payloadJson,
            R"("invalid arguments for `echo`: the arguments are not JSON")");
  EXPECT_EQ(call(d, "fails", "{}").payloadJson, R"("Could not do it.")");
  EXPECT_EQ(call(d, "unknown", "{}").payloadJson, "declined");
  EXPECT_EQ(bodyRuns.load(), 1);  // only the well-formed call reached the body
}

TEST(CommandTable, BodiesRunOffTheCallingThreadAndConcurrently) {
  CommandTable table;
  std::promise<void> release;
  // Shared, because six bodies wait on the one release and a plain future can be consumed only
  // once.
  auto released = release.get_future().share();
  table.add("block", [released](const Args&) {
    released.wait();
    return Json(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  });
  table.add("quick", [](const Args&) { return Json(true); });
  TaskPool pool;
  Dispatcher d(table, pool);

  // Several long commands must not stop a quick one from answering.
  std::vector<std::future<Outcome>> blocked;
  for (int i = 0; i < 6; ++i) {
    // Each promise must outlive its loop pass, since its reply comes only after the release; the
    // callback's copy of the pointer keeps it alive.
    auto p = std::make_shared<std::promise<Outcome>>();
    blocked.push_back(p->get_future());
    ASSERT_TRUE(d.dispatch("block", "{}", [p](Outcome o) { p->set_value(std::move(o)); }));
  }
  // The six blocked bodies are still waiting here, so the pool must run a seventh alongside them.
  // If it queued this one instead, the test would hang, as the release comes only afterwards.
  EXPECT_TRUE(call(d, "quick", "{}").ok);
  release.set_value();
  for (auto& f : blocked) {
    const auto o = f.get();
    EXPECT_TRUE(o.ok);
    // The body returns its thread's hash as a JSON number, so the payload is compared with this
    // thread's hash in decimal text.
    EXPECT_NE(o.payloadJson, std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  }
}

TEST(CommandTable, FullTableHoldsExactlyTheTwentyCommands) {
  AppState state;
  auto names = buildCommandTable(state).names();
  // Both lists are sorted, so registration order does not matter, but a missing, extra or repeated
  // name fails the comparison.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{
      "build_source",          "cancel_emulator_scan",     "check_source",
      "check_tools",           "copy_project_file",        "default_projects_root",
      "delete_project_file",   "list_marrow_basic_api_files", "list_project_file_states",
      "list_project_files",    "open_marrow_basic_help",   "read_binary_file",
      "read_source_file",      "rename_project_file",      "run_artifact",
      "save_binary_file",      "save_source_file",         "scan_emulators",
      "search_project_files",  "stop_emulator",
      "keeping_drop",          "keeping_entries",          "keeping_put",
      "stored_keys_save",      "file_states"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

#include "app/content_policy.hpp"

TEST(ContentPolicy, MetaElementComesFirstInHead) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(contentSecurityPolicy()) + "\">";
  // A policy in a meta element does not govern what precedes it, so it has to land before the
  // script. The head tag is matched despite its mixed case and attribute, and is kept as written.
  EXPECT_EQ(withContentSecurityPolicy("<!doctype html><HTML><Head lang=en><script src=a.js></script>"),
            "<!doctype html><HTML><Head lang=en>" + meta + "<script src=a.js></script>");
  EXPECT_EQ(withContentSecurityPolicy("<p>no head</p>"), meta + "<p>no head</p>");
  const std::string_view policy = contentSecurityPolicy();
  // Each directive is looked up separately, which leaves their order in the policy free.
  for (const char* part : {"default-src 'self'", "style-src 'self' 'unsafe-inline'",
                           "font-src 'self' data:", "img-src 'self' data: blob:",
                           "media-src 'self' blob:", "worker-src 'self' blob:", "connect-src 'self'"}) {
    EXPECT_NE(policy.find(part), std::string_view::npos) << part;
  }
}
