#include "core/service/fetch_worker.h"

#include <stop_token>
#include <utility>

namespace miravon {

FetchWorker::FetchWorker(BackgroundRunner& runner) : jobs_(runner) {}

// The queue's end requests the running job's stop, which aborts its fetch, and waits for it.
FetchWorker::~FetchWorker() = default;

void FetchWorker::Post(Job job) {
  if (!job)
    return;
  jobs_.Post([job = std::move(job)](std::stop_token stop) {
    AbortToken abort;
    const std::stop_callback abort_on_stop(stop, [&abort] { abort.Abort(); });
    job(abort);
  });
}

int FetchWorker::Clear() {
  return jobs_.Clear();
}

}  // namespace miravon
