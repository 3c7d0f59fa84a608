#pragma once
// A matrix in the form the least-squares routines take: an array of row pointers.
#include <cstddef>
#include <initializer_list>
#include <vector>

// Owns a rows x columns matrix of zeros and the row pointers the routines take.
template <typename T>
class RowMatrix {
public:
    RowMatrix(int rows, int columns)
        : data_(static_cast<size_t>(rows) * static_cast<size_t>(columns), T{}),
          rowPointers_(static_cast<size_t>(rows))
    {
        for (int r = 0; r < rows; ++r)
            rowPointers_[static_cast<size_t>(r)] = data_.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
    }
    RowMatrix(std::initializer_list<std::initializer_list<T>> rows)
        : RowMatrix(static_cast<int>(rows.size()), rows.size() ? static_cast<int>(rows.begin()->size()) : 0)
    {
        int r = 0;
        for (const auto& row : rows) {
            int c = 0;
            for (const T& value : row)
                (*this)[r][c++] = value;
            ++r;
        }
    }
    RowMatrix(const RowMatrix&) = delete;
    RowMatrix& operator=(const RowMatrix&) = delete;

    T* const* Rows() const { return rowPointers_.data(); }
    T* operator[](int row) const { return rowPointers_[static_cast<size_t>(row)]; }
    int RowCount() const { return static_cast<int>(rowPointers_.size()); }

private:
    std::vector<T> data_;
    std::vector<T*> rowPointers_;
};
