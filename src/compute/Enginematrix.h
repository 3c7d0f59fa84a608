#pragma once
// The dense matrix of the adjustment's design, normal and cofactor matrices.
#include <algorithm>
#include <cstddef>
#include <vector>

// A dense row-major matrix; rows are contiguous so a row is one pointer.
class EngineMatrix {
public:
    EngineMatrix() = default;
    EngineMatrix(int rows, int cols) { Resize(rows, cols); }
    void Resize(int rows, int cols)
    {
        rows_ = rows;
        cols_ = cols;
        data_.assign(static_cast<std::size_t>(rows) * cols, 0.0);
    }
    void Zero() { std::fill(data_.begin(), data_.end(), 0.0); }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    double* operator[](int r) { return data_.data() + static_cast<std::size_t>(r) * cols_; }
    const double* operator[](int r) const
    {
        return data_.data() + static_cast<std::size_t>(r) * cols_;
    }
    bool operator==(const EngineMatrix&) const = default;

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<double> data_;
};
