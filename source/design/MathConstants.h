#pragma once

namespace corvo::design
{

/** The circle constant, for every angle the design library and the stages above it compute. */
constexpr double pi = 3.14159265358979323846;

} // namespace corvo::design
