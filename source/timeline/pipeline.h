// A pipeline: commands in entry order; at each time the first entry covering it is the
// current command and does the work.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "timeline/command.h"

class cZELTpipeline {
public:
    explicit cZELTpipeline(cZELTdemo* owner) : demo(owner) {}
    virtual ~cZELTpipeline() = default;
    cZELTpipeline(const cZELTpipeline&) = delete;
    cZELTpipeline& operator=(const cZELTpipeline&) = delete;

    // Forgets the current command without leaving it.
    virtual void Activate();
    // Leaves the current command.
    virtual void Deactivate();
    // One frame at pipeline time t; 0 when the command's work failed.
    int Run(float t);

    void Append(std::unique_ptr<cZELTcommand> command) { commands.push_back(std::move(command)); }

    cZELTdemo* demo;
    std::string name;  // as the script names it
    std::vector<std::unique_ptr<cZELTcommand>> commands;
    int current = -1;
    // -1 right after a command was entered, then 1 (no condition) or the condition's value.
    int state = -1;

private:
    void LeaveCurrent();
};
