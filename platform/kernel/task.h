// The task: the one program this run executes, its instance, and whether
// another instance of the same module is running for the same user on
// the same display.
#pragma once

#include "base/fd.h"

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform::kernel {

struct Module;

class Task {
public:
    Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Makes the instance of the module.  The lock under lock_dir marks this
    // instance as running until the process ends; when another process holds
    // it, the previous instance is reported as well.  No lock_dir, no lock.
    // the_runs: this process goes on a run whose instance is already this
    // one (a lock's drawing started again), so no other is previous to it:
    // the lock is taken where it is free, and another's holding it is not
    // reported.
    void start(Module& module, const std::filesystem::path& lock_dir, bool the_runs = false);

    HINSTANCE instance() const { return instance_; }
    HINSTANCE previous_instance() const { return previous_; }
    Module* module() const { return module_; }

    // Procedure instances made and not yet freed.
    int live_proc_instances() const { return live_proc_instances_; }
    void count_proc_instance(int delta) { live_proc_instances_ += delta; }
    // Makes the next MakeProcInstance fail, as when memory runs out.
    void fail_next_proc_instance() { fail_next_proc_instance_ = true; }
    bool take_proc_instance_failure();

private:
    Module* module_ = nullptr;
    HINSTANCE instance_;
    HINSTANCE previous_;
    Fd lock_;
    int live_proc_instances_ = 0;
    bool fail_next_proc_instance_ = false;
};

}  // namespace platform::kernel
