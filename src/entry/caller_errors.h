// Errors and warnings of the routines behind the exported R functions,
// worded for the function the user called.
#ifndef PALVETRA_ENTRY_CALLER_ERRORS_H
#define PALVETRA_ENTRY_CALLER_ERRORS_H

#include <Rcpp.h>

#include <cctype>
#include <new>
#include <stdexcept>
#include <string>

namespace entry {

// The message with a leading "<routine>: " made "<caller>: ".
inline std::string forCaller(std::string const& message, char const* caller) {
  std::size_t i = 0;
  while (i < message.size() &&
         (std::isalnum(static_cast<unsigned char>(message[i])) || message[i] == '_'))
    ++i;
  if (i == 0 || message.compare(i, 2, ": ") != 0) return message;
  return caller + message.substr(i);
}

// Runs `body`; a failure inside it stops the call in the caller's name.
template <class Body>
auto asCaller(char const* caller, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (Rcpp::internal::InterruptedException&) {
    throw;
  } catch (std::bad_alloc const&) {
    Rcpp::stop("%s: memory ran out (an allocation failed)", caller);
  } catch (std::length_error const&) {
    Rcpp::stop("%s: memory ran out (a table would exceed the addressable size)", caller);
  } catch (std::exception const& e) {
    Rcpp::stop(forCaller(e.what(), caller));
  }
}

// An R warning raised through R's own warning(), so that a warning turned
// into an error (options(warn = 2)) unwinds the native frames as an error.
inline void warnSafely(std::string const& message) {
  Rcpp::Function warning("warning");
  warning(message, Rcpp::Named("call.") = false);
}

}  // namespace entry

#endif
