// What was running when a runtime error was raised, as the error text names
// it, and the source the error reporter asks for it.
#pragma once

#include <cstdint>
#include <string>

// Event type -1 is a shader being compiled, 100000 a timeline moment.
struct ErrorEvent {
  int32_t type = 0;
  int32_t number = 0;
  std::string objectName = "<undefined>";
  std::string otherObjectName = "<undefined>";  // collision events
  int32_t actionIndex = 0;                      // 0-based (event_action)
  bool fragmentShader = false;
  std::string shaderName;
  std::string timelineName;
  int32_t timelineTime = 0;
};
// Fills *event with the running event; false when none is running. The
// core's host table (core_host.h) names the world's.
using ErrorEventSourceFn = bool (*)(ErrorEvent* event);
