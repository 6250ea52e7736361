/*
 * Implements the two per-key limits. Each keeps a map of entries plus a recency list whose
 * iterators the entries store, and both are changed only under the object's mutex. Touch finds or
 * creates a key's entry, moves it to the front of the list, and evicts from the back once the
 * bound is reached.
 */
#include "rate_limit.h"

#include <algorithm>

namespace miravon::service {

namespace {

// Finds or makes the key's entry, marks it most recently seen and forgets the least recently
// seen key past the bound.
template <typename Entry>
Entry& Touch(std::unordered_map<std::string, Entry>& entries, std::list<std::string>& order,
             const std::string& key, std::size_t max_keys, const Entry& fresh) {
  auto found = entries.find(key);
  if (found != entries.end()) {
    // splice moves the node itself, so the iterator stored in the entry stays valid.
    order.splice(order.begin(), order, found->second.order);
    return found->second;
  }
  // A bound of 0 is treated as 1; evicting before inserting keeps the size at most the bound.
  while (!entries.empty() && entries.size() >= std::max<std::size_t>(1, max_keys)) {
    entries.erase(order.back());
    order.pop_back();
  }
  order.push_front(key);
  Entry& entry = entries.emplace(key, fresh).first->second;
  entry.order = order.begin();
  return entry;
}

}  // namespace

std::int64_t FailureBackoff::WaitFor(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end())
    return 0;
  return std::max<std::int64_t>(0, found->second.blocked_until - now);
}

void FailureBackoff::Failed(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Entry& entry = Touch(entries_, order_, key, options_.max_keys, Entry{});
  // A failure more than forget_after seconds after the previous one starts the count again.
  if (entry.failures > 0 && now - entry.last_failure > options_.forget_after)
    entry.failures = 0;
  ++entry.failures;
  entry.last_failure = now;
  const int over = entry.failures - options_.free_failures;
  if (over > 0) {
    std::int64_t wait = options_.first_wait;
    // The wait doubles from first_wait: with the defaults, the 6th failure waits 1, the 7th 2, the
    // 8th 4, until it is capped at max_wait.
    for (int i = 1; i < over && wait < options_.max_wait; ++i)
      wait *= 2;
    entry.blocked_until = now + std::min(wait, options_.max_wait);
  }
}

void FailureBackoff::Succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end())
    return;
  order_.erase(found->second.order);
  entries_.erase(found);
}

bool CreationLimit::Take(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Entry& entry = Touch(entries_, order_, key, options_.max_keys, Entry{options_.burst, now, {}});
  if (options_.refill_every > 0 && now > entry.refilled_at) {
    // Only whole periods count, and refilled_at advances by exactly those periods so the remainder
    // carries over: 150 s at 60 gives 2 tokens and keeps 30 s.
    const std::int64_t gained = (now - entry.refilled_at) / options_.refill_every;
    if (gained > 0) {
      entry.tokens = std::min<std::int64_t>(options_.burst, entry.tokens + gained);
      entry.refilled_at += gained * options_.refill_every;
    }
  }
  if (entry.tokens >= options_.burst)
    entry.refilled_at = now;  // a full bucket does not bank time
  if (entry.tokens <= 0)
    return false;
  --entry.tokens;
  return true;
}

}  // namespace miravon::service
