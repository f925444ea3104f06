#pragma once
// Owners for the GLib resources the GTK layers hold: GObject references,
// GError, g_free'd strings, signal handler ids and main-context sources.
// Each releases exactly what it owns when it goes. Those that hold toolkit
// objects are created and destroyed on the main thread.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>
#include <utility>

namespace kestrimo::glib {

// One strong reference on a GObject.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return).
  static GRef adopt(T* object) { return GRef(object); }
  // Adds a reference of our own; sinks a floating one (new widgets).
  static GRef retain(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GRef(object);
  }

  GRef(const GRef& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() { reset(); }

  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// An out-parameter for GError: pass `error.out()`, then test and read it.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ != nullptr ? error_->message : ""; }
  bool matches(GQuark domain, int code) const { return g_error_matches(error_, domain, code) != FALSE; }

 private:
  GError* error_ = nullptr;
};

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
// A GError the caller owns.
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GUriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
// A string the caller must g_free.
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// A signal handler connected on an object; disconnected when this goes.
// Holds a reference on the object so the disconnection always has a target.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler_id)
      : instance_(GRef<GObject>::retain(G_OBJECT(instance))), handler_id_(handler_id) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)),
        handler_id_(std::exchange(other.handler_id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      handler_id_ = std::exchange(other.handler_id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_ && handler_id_ != 0 &&
        g_signal_handler_is_connected(instance_.get(), handler_id_)) {
      g_signal_handler_disconnect(instance_.get(), handler_id_);
    }
    handler_id_ = 0;
    instance_.reset();
  }

 private:
  GRef<GObject> instance_;
  gulong handler_id_ = 0;
};

// Connects `callback` (a plain function or a captureless lambda converted to
// one) to `signal` on `instance`, with `data` as its user data.
template <class Callback>
SignalConnection connect_signal(gpointer instance, const char* signal, Callback callback,
                                gpointer data) {
  return SignalConnection(
      instance, g_signal_connect(instance, signal, reinterpret_cast<GCallback>(callback), data));
}

// A source attached to the default main context; removed when this goes.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      remove();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SourceId() { remove(); }

  void remove() {
    if (guint id = std::exchange(id_, 0); id != 0) g_source_remove(id);
  }
  // The source ended by itself (its callback returned G_SOURCE_REMOVE).
  void forget() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

// User data for a C API that frees it through a destroy notify: `box` hands
// over a heap copy of `value`, `free_box<T>` is the matching GDestroyNotify,
// and `unbox<T>` takes the ownership back where the C API passes the data
// exactly once (an async callback).
template <class T>
gpointer box(T value) {
  return std::make_unique<T>(std::move(value)).release();
}
template <class T>
void free_box(gpointer data) {
  std::unique_ptr<T> owned(static_cast<T*>(data));
}
template <class T>
std::unique_ptr<T> unbox(gpointer data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}

}  // namespace kestrimo::glib
