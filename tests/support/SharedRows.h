// The rows of a table as the parameters of its tests, each held once for the process. The test
// framework copies a parameter into every test it registers, at the start of every test process,
// and the sweeps' rows hold whole replies: shared, a copy costs a count.
#pragma once

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace duvran::testing {

template <class T>
class SharedRow {
  public:
    explicit SharedRow(std::shared_ptr<const T> row) : row_(std::move(row)) {}

    operator const T&() const { return *row_; }
    const T& get() const { return *row_; }
    const T* operator->() const { return row_.get(); }

  private:
    std::shared_ptr<const T> row_;
};

template <class T>
std::vector<SharedRow<T>> SharedRows(std::vector<T> rows) {
    std::vector<SharedRow<T>> shared;
    shared.reserve(rows.size());
    for (T& row : rows) shared.emplace_back(std::make_shared<const T>(std::move(row)));
    return shared;
}

// Printed as the row it holds is.
template <class T>
void PrintTo(const SharedRow<T>& row, std::ostream* out) {
    PrintTo(row.get(), out);
}

}  // namespace duvran::testing
