/*
 * Keeps entries in a list ordered by use, newest first, with a hash index of iterators into it, so
 * that lookup, promotion and eviction need no scan. A hit moves to the front; an insertion goes to
 * the front and then drops entries from the back until both limits hold. List, index and byte
 * total must change together.
 */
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

  // The pointer leads into the list node, so it holds only until that entry is erased, replaced or
  // evicted, which any later put may do.
  const Value* get(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }

  void put(Key key, Value value) {
    std::size_t bytes = size_of_ ? size_of_(value) : 0;
    put(std::move(key), std::move(value), bytes);
  }

  // For values whose size the owner knows and the cache cannot compute.
  void put(Key key, Value value, std::size_t bytes) {
    // The old entry goes first and gives its bytes back. A replacement too big for the budget
    // therefore leaves the key absent.
    erase(key);
    if (byte_budget_ != 0 && bytes > byte_budget_) return;  // would evict everything and still not fit
    order_.push_front(Entry{std::move(key), std::move(value), bytes});
    index_[order_.front().key] = order_.begin();
    // With a budget of 100 and entries of 60 (oldest) and 30, adding 20 makes 110; the 60 is
    // evicted and 50 remain.
    bytes_used_ += bytes;
    while (index_.size() > capacity_ || (byte_budget_ != 0 && bytes_used_ > byte_budget_)) evict_last();
  }

  bool erase(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    bytes_used_ -= it->second->bytes;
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
    bytes_used_ -= last.bytes;
    // The key lives in the list node, so the index entry must go before the node does.
    index_.erase(last.key);
    order_.pop_back();
  }

  struct Entry {
    Key key;
    Value value;
    std::size_t bytes;
  };

  std::size_t capacity_;
  std::size_t byte_budget_;
  SizeOf size_of_;
  std::size_t bytes_used_ = 0;
  std::list<Entry> order_;
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace tessaline
