#pragma once

#include <QStringView>

#include <span>

// The row of a name table whose key is name (exact case), or null. The tables are short
// and fixed: a walk costs less than building an index.
template <typename Row> const Row* ZQ_FindRow(std::span<const Row> rows, QStringView Row::*key, QStringView name)
{
    for (const Row& row : rows)
        if (row.*key == name)
            return &row;
    return nullptr;
}
