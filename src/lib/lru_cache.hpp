#pragma once
// A least-recently-used cache bounded by an entry count and, optionally, a
// byte budget. Not synchronised: owners keep it behind their own lock.
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tessaline {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
 public:
  using SizeOf = std::function<std::size_t(const Value&)>;

  explicit LruCache(std::size_t capacity, std::size_t byte_budget = 0, SizeOf size_of = {})
      : capacity_(capacity), byte_budget_(byte_budget), size_of_(std::move(size_of)) {}

  const Value* get(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  void put(Key key, Value value) {
    erase(key);
    std::size_t bytes = size_of_ ? size_of_(value) : 0;
    if (byte_budget_ != 0 && bytes > byte_budget_) return;  // would evict everything and still not fit
    order_.emplace_front(std::move(key), std::move(value));
    index_[order_.front().first] = order_.begin();
    bytes_used_ += bytes;
    while (index_.size() > capacity_ || (byte_budget_ != 0 && bytes_used_ > byte_budget_)) evict_last();
  }

  bool erase(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    if (size_of_) bytes_used_ -= size_of_(it->second->second);
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }

  void clear() {
    order_.clear();
    index_.clear();
    bytes_used_ = 0;
  }

  std::size_t size() const { return index_.size(); }
  std::size_t capacity() const { return capacity_; }
  std::size_t byte_budget() const { return byte_budget_; }
  std::size_t bytes_used() const { return bytes_used_; }

 private:
  void evict_last() {
    auto& last = order_.back();
    if (size_of_) bytes_used_ -= size_of_(last.second);
    index_.erase(last.first);
    order_.pop_back();
  }

  std::size_t capacity_;
  std::size_t byte_budget_;
  SizeOf size_of_;
  std::size_t bytes_used_ = 0;
  std::list<std::pair<Key, Value>> order_;
  std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash> index_;
};

}  // namespace tessaline
