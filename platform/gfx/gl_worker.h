// Work for the OpenGL device done on a thread of its own, in a context that
// shares the device's objects: uploads of large textures (the driver's
// allocation of the storage and the copy of the pixels) then run beside the
// device's thread. The device's thread waits for a job before it touches what
// the job made; the job's fence orders the two contexts.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_device.h"

namespace platform::gfx {

class GLWorker {
 public:
  class Job;

  // Starts the thread; it makes its context from `parent` (which outlives the
  // worker).
  GLWorker(GLContext& parent, gl::Api& gl);
  // Runs the jobs still queued, then stops.
  ~GLWorker();
  GLWorker(const GLWorker&) = delete;
  GLWorker& operator=(const GLWorker&) = delete;

  // Whether the thread has its context (waits until it knows); jobs are
  // posted only then.
  bool Ready();

  // Queues `work` (OpenGL calls through the device's entry points, valid in
  // any context of the share group).
  std::shared_ptr<Job> Post(std::function<void()> work);
  // On the device's thread: returns once the job has run and its results can
  // be used in the device's context.
  void Wait(Job& job);

 private:
  void Run(GLContext& parent);

  gl::Api& m_gl;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::shared_ptr<Job>> m_queue;
  bool m_stop = false;
  bool m_started = false;  // the thread has its context
  bool m_failed = false;   // the thread has no context
  std::thread m_thread;
};

class GLWorker::Job {
 private:
  friend class GLWorker;
  std::function<void()> work;
  GLsync fence = nullptr;  // set with `done`; taken by the wait
  bool done = false;
};

}  // namespace platform::gfx
