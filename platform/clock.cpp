#include "platform/clock.h"

namespace platform {

namespace {

std::function<std::string()>& Source() {
  static std::function<std::string()> source;
  return source;
}

}  // namespace

std::string LocalDateTimeText() {
  if (Source()) return Source()();
  return SystemDateTimeText();
}

std::function<std::string()> SetDateTimeSource(std::function<std::string()> source) {
  auto previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

}  // namespace platform
