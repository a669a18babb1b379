#pragma once
// Names of parameterised cases from the `name` of each case (letters and digits
// kept, anything else "_"), for INSTANTIATE_TEST_SUITE_P.

#include <cctype>
#include <string>

namespace cvn::test {

struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    }
};

} // namespace cvn::test
