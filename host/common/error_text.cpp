/*
 * Looks errno values up in the standard library's generic category.
 */
#include "host/common/error_text.h"

#include <system_error>

namespace host {

std::string ErrorText(int number) {
  return std::generic_category().message(number);
}

}  // namespace host
