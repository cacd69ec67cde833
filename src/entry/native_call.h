// The body of every .Call wrapper.
#ifndef PALVETRA_ENTRY_NATIVE_CALL_H
#define PALVETRA_ENTRY_NATIVE_CALL_H

#include <Rcpp.h>

#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace entry {

// Converts the R arguments, in order, to the native routine's parameter
// types, calls it and wraps its result, inside R's random-number scope.
// Rcpp's BEGIN_RCPP/END_RCPP turn an exception into an R error carrying its
// message and an interrupt into an R interrupt; a failed allocation becomes
// an error that names the routine.
template <typename Result, typename... Params, typename... Args>
SEXP callNative(char const* routine, Result (*native)(Params...),
                Args... args) {
  static_assert(sizeof...(Params) == sizeof...(Args),
                "one R argument per native parameter");
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rngScope;
  try {
    // A braced initialiser evaluates the conversions left to right.
    std::tuple<std::decay_t<Params>...> converted{
        Rcpp::as<std::decay_t<Params>>(args)...};
    result = Rcpp::wrap(std::apply(native, std::move(converted)));
  } catch (std::bad_alloc const&) {
    Rcpp::stop("%s: memory ran out (an allocation failed)", routine);
  } catch (std::length_error const&) {
    Rcpp::stop("%s: memory ran out (a table would exceed the addressable size)",
               routine);
  }
  return result;
  END_RCPP
}

}  // namespace entry

#endif
