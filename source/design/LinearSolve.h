#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace corvo::design::detail
{

/** Solves m x = rhs by Gaussian elimination with partial pivoting (the largest remaining magnitude in
    each column). Returns nothing when a pivot is below pivotFloor in magnitude or not finite, which is
    how the magnitude-matching candidates detect a match with no usable solution. */
template <size_t N>
std::optional<std::array<double, N>> solveWithPartialPivoting (std::array<std::array<double, N>, N> m,
                                                               std::array<double, N> rhs, double pivotFloor)
{
    for (size_t column = 0; column < N; ++column)
    {
        size_t best = column;
        for (size_t row = column + 1; row < N; ++row)
            if (std::abs (m[row][column]) > std::abs (m[best][column]))
                best = row;

        std::swap (m[column], m[best]);
        std::swap (rhs[column], rhs[best]);

        const double pivot = m[column][column];
        if (! std::isfinite (pivot) || std::abs (pivot) < pivotFloor)
            return std::nullopt;

        for (size_t row = column + 1; row < N; ++row)
        {
            const double factor = m[row][column] / pivot;
            for (size_t k = column; k < N; ++k)
                m[row][k] -= factor * m[column][k];
            rhs[row] -= factor * rhs[column];
        }
    }

    std::array<double, N> x {};
    for (size_t i = N; i-- > 0;)
    {
        double sum = rhs[i];
        for (size_t k = i + 1; k < N; ++k)
            sum -= m[i][k] * x[k];
        x[i] = sum / m[i][i];
    }

    return x;
}

} // namespace corvo::design::detail
