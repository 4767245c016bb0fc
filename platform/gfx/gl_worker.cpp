/*
 * Runs queued jobs one after another on a thread with a shared GL context and hands their results
 * back through fences. Post queues a job, Run executes it and publishes its fence together with
 * `done`, and Wait picks both up. m_mutex guards the queue, the flags and a job's completion, and
 * m_changed wakes both sides.
 */
#include "platform/gfx/gl_worker.h"

#include <utility>

namespace platform::gfx {

GLWorker::GLWorker(GLContext& parent, gl::Api& gl) : m_gl(gl) {
  m_thread = std::thread([this, &parent] { Run(parent); });
}

GLWorker::~GLWorker() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

bool GLWorker::Ready() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_started || m_failed; });
  return m_started;
}

std::shared_ptr<GLWorker::Job> GLWorker::Post(std::function<void()> work) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(job);
  }
  m_changed.notify_all();
  return job;
}

void GLWorker::Wait(Job& job) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return job.done; });
  // Taking the fence out of the job lets a second Wait return at once instead of using a deleted
  // fence.
  GLsync fence = std::exchange(job.fence, nullptr);
  lock.unlock();
  if (fence) {
    m_gl.WaitSync(fence, 0, GL_TIMEOUT_IGNORED);
    m_gl.DeleteSync(fence);
  }
}

void GLWorker::Run(GLContext& parent) {
  std::unique_ptr<GLContext> context = parent.CreateShared();
  if (!context || !context->MakeCurrent(nullptr)) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed = true;
    m_changed.notify_all();
    return;
  }
  m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_started = true;
  m_changed.notify_all();
  // Every queued job runs, also after the stop was asked for.
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_queue.empty()) break;
    std::shared_ptr<Job> job = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    job->work();
    // Frees what the work captured before the waiting thread is told.
    job->work = nullptr;
    GLsync fence = m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Without the flush the fence might not reach the GPU, and the other context could wait on it
    // forever.
    m_gl.Flush();
    lock.lock();
    job->fence = fence;
    job->done = true;
    m_changed.notify_all();
  }
  lock.unlock();
  context.reset();
}

}  // namespace platform::gfx
