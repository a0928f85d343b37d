#pragma once
// The test's frame-server library that lacks a function the module needs (fake_host.cpp).

#include <string>
#include <vector>

// One avs_add_function call: apply is the plugin's AVS_ApplyFunc.
struct FakeRegistration {
  std::string name;
  std::string params;
  void* apply;
  void* userData;
};

// What the plugins registered so far, in order.
using FakeRegistrations = const std::vector<FakeRegistration>* (*)();
