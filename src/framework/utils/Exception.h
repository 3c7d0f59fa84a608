#pragma once
#include <stdexcept>
#include <string>

namespace App {

// Base of every exception the system raises; carries the message shown to the person.
class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

}  // namespace App
