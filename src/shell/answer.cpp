#include <atomic>
#include <utility>

#include "shell/shell.h"

namespace kestrimo::shell {

// Shared by every copy of one Answer: the first outcome goes to the channel,
// later ones are ignored, and the last copy to go rejects an unanswered call.
struct Answer::Once {
  explicit Once(std::shared_ptr<Channel> channel_in) : channel(std::move(channel_in)) {}
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;
  ~Once() { send(fail(std::string(kDroppedAnswer))); }

  void send(Result<std::string> outcome) {
    if (answered.exchange(true)) return;
    if (channel) channel->send(std::move(outcome));
  }

  std::shared_ptr<Channel> channel;
  std::atomic<bool> answered{false};
};

Answer::Answer(std::shared_ptr<Channel> channel) : once_(std::make_shared<Once>(std::move(channel))) {}

void Answer::resolve(std::string json_value) const {
  if (once_) once_->send(std::move(json_value));
}

void Answer::reject(std::string message) const {
  if (once_) once_->send(fail(std::move(message)));
}

void Answer::settle(const Status& status) const {
  if (status) {
    resolve_null();
  } else {
    reject(status.error());
  }
}

}  // namespace kestrimo::shell
