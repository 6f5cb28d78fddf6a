/*
 * Each Spy appends "label:call" to a CallLog that several can share, so one list shows the order
 * of calls across components. Frames and physics steps are also counted in the Spy itself.
 */
#pragma once
// A component that records every lifecycle call, for checking the engine's order.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace sl::test {

struct CallLog {
  std::vector<std::string> calls;
  void clear() { calls.clear(); }
  // Only the calls that start with prefix ("a:"), in order.
  std::vector<std::string> of(const std::string& prefix) const {
    // Keep the colon in the prefix: "a:" matches "a:frame" but not "ab:frame", while "a" matches
    // both.
    std::vector<std::string> r;
    for (auto& c : calls)
      if (c.rfind(prefix, 0) == 0) r.push_back(c);
    return r;
  }
};

class Spy : public Component {
 public:
  Spy(CallLog* l, std::string name) : label(std::move(name)), log(l) {}
  std::string label;
  // Not owned: it must outlive the Spy, whose onDestroy still writes to it. With null, only the
  // counters run.
  CallLog* log;
  int frames = 0, physicsSteps = 0;

  void onCreate() override { rec("create"); }
  void onEnable() override { rec("enable"); }
  void onFirstFrame() override { rec("first"); }
  void onFrame() override {
    ++frames;
    rec("frame");
  }
  void onPhysicsStep() override {
    ++physicsSteps;
    rec("physics");
  }
  void onLateFrame() override { rec("late"); }
  void onDisable() override { rec("disable"); }
  void onDestroy() override { rec("destroy"); }

 private:
  void rec(const char* what) {
    if (log) log->calls.push_back(label + ":" + what);
  }
};

inline Spy* addSpy(Object* o, CallLog& log, std::string label) { return o->addComponent<Spy>(&log, std::move(label)); }

}  // namespace sl::test
