// Limits on what clients may try: failed attempts per key with a growing wait, and a bucket of
// creations per key. Times are seconds from the store's clock, so tests can move them.
//
// Threads: every request thread calls these at once; each object guards its table with its own
// mutex. The tables are bounded: past the bound the key seen least recently is forgotten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace miravon::service {

// After `free_failures` failures of a key, each further failure makes the key wait, twice as long
// each time from `first_wait` up to `max_wait`. A key's failures are forgotten `forget_after`
// seconds after its last one, or at a success.
class FailureBackoff {
 public:
  struct Options {
    int free_failures = 5;
    std::int64_t first_wait = 1;
    std::int64_t max_wait = 900;
    std::int64_t forget_after = 3600;
    std::size_t max_keys = 100000;
  };
  explicit FailureBackoff(Options options) : options_(options) {}

  // Seconds the key must still wait before its next attempt; 0 when it may try now.
  std::int64_t WaitFor(const std::string& key, std::int64_t now);
  void Failed(const std::string& key, std::int64_t now);
  void Succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t last_failure = 0;
    std::int64_t blocked_until = 0;
    std::list<std::string>::iterator order;
  };
  const Options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> order_;  // most recently seen first
};

// A bucket per key holding up to `burst` creations, refilled by one every `refill_every` seconds.
class CreationLimit {
 public:
  struct Options {
    int burst = 10;
    std::int64_t refill_every = 60;
    std::size_t max_keys = 100000;
  };
  explicit CreationLimit(Options options) : options_(options) {}

  // Takes one creation for the key: false (nothing taken) when its bucket is empty.
  bool Take(const std::string& key, std::int64_t now);

 private:
  struct Entry {
    std::int64_t tokens = 0;
    std::int64_t refilled_at = 0;
    std::list<std::string>::iterator order;
  };
  const Options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> order_;
};

}  // namespace miravon::service
