// One owning reference to a GStreamer object (an element, a bus, a pad, an overlay...): the
// reference is dropped when the holder goes, so no path forgets an unref.
#pragma once

#include <gst/gst.h>

#include <utility>

namespace miravon {

template <typename T>
class GstPtr {
 public:
  GstPtr() noexcept = default;
  ~GstPtr() { reset(); }

  // Takes over a reference the caller owns (what a *_get_* or *_make call returned), sinking a
  // floating one so that it is ours for certain.
  static GstPtr Adopt(T* object) noexcept {
    GstPtr p;
    if (object) {
      if (g_object_is_floating(object))
        gst_object_ref_sink(object);
      p.object_ = object;
    }
    return p;
  }
  // Adds a reference of our own to an object someone else holds.
  static GstPtr Share(T* object) noexcept {
    GstPtr p;
    if (object)
      p.object_ = static_cast<T*>(gst_object_ref(object));
    return p;
  }

  GstPtr(const GstPtr& other) noexcept : object_(other.object_) {
    if (object_)
      gst_object_ref(object_);
  }
  GstPtr(GstPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GstPtr& operator=(GstPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  void reset() noexcept {
    if (T* object = std::exchange(object_, nullptr))
      gst_object_unref(object);
  }
  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace miravon
