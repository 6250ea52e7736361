// The FLV movie the Flash bridge drives: text variables written and read by name, and labels
// called on a target. Any player that honours the bridge's variables and labels can stand here.
#pragma once

#include <string>

namespace miravon {

class FlashMovie {
 public:
  virtual ~FlashMovie() = default;
  virtual void SetVariable(const std::string& name, const std::string& value) = 0;
  virtual std::string GetVariable(const std::string& name) = 0;
  virtual void CallLabel(const std::string& target, const std::string& label) = 0;
};

}  // namespace miravon
