#pragma once
// Tests name tokens by their texts, as the program shows them.

#include <stdexcept>
#include <string>
#include <string_view>

#include "state/tokens.h"

template <typename Token>
[[nodiscard]] Token token(std::string_view text)
{
    if (const auto value = tokenFromText<Token>(text))
        return *value;
    throw std::invalid_argument("no such token: " + std::string(text));
}
