// Placeholder: the text console over the graphics mode (being written).
#pragma once
namespace runtime {
class Console {};
}  // namespace runtime
