// An errno value in words, for the messages that say why a system call failed.
#pragma once

#include <string>

namespace host {

// The system's words for `number` ("No such file or directory"), safe from any thread.
std::string ErrorText(int number);

}  // namespace host
