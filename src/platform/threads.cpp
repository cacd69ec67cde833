#include "platform/threads.h"

#include <Rcpp.h>

#include <string>

namespace platform {

void checkThreadCount(int nThreads, char const* routine) {
  if (nThreads == NA_INTEGER || nThreads < 0)
    Rcpp::stop("%s: nThreads must be 0 (the OpenMP default) or positive, not %s", routine,
               nThreads == NA_INTEGER ? "NA" : std::to_string(nThreads).c_str());
  if (nThreads > kMaxThreads)
    Rcpp::stop("%s: nThreads must be at most %d, not %d", routine, kMaxThreads, nThreads);
}

}  // namespace platform
