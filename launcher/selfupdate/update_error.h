#pragma once
// A failed installer download, with the message the start-up screen shows as
// "Update failed: " + message + ".".

#include <stdexcept>
#include <string>

namespace cvn {

class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cvn
