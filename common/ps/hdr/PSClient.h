// The door into the interpreter: a client owns the device that receives what
// a program paints and is told of the files the program reads. The first
// client brings the interpreter up; each run makes its client current.
#pragma once
#include <memory>
#include <string>

#include "PSDevice.h"

class PSClient {
public:
    // Starts the interpreter when none exists yet; the device is a base one.
    PSClient();
    // Deletes the device; when this client is current, none is any more.
    virtual ~PSClient();
    PSClient(const PSClient&) = delete;
    PSClient& operator=(const PSClient&) = delete;

    // A file in which the device may keep a raster image, or null.
    virtual const char* image_file_path() { return nullptr; }
    virtual void file_opened(const char*) {}
    virtual void file_closed(const char*) {}
    // After each refill of a file's read buffer: position x 100 / size.
    virtual void file_progress(const char*, int) {}
    // Whether the client asks for the run to stop; the interpreter never asks.
    virtual bool stop_requested() { return false; }

    PSDevice* device() const { return device_.get(); }
    // Takes the device in place of the present one (null keeps a base device).
    void set_device(std::unique_ptr<PSDevice> device);

private:
    std::unique_ptr<PSDevice> device_;
};

// A new base client (the interpreter started), or null when memory runs out.
PSClient* ps_client_create();
void ps_client_destroy(PSClient* client);

// Runs the file with the client current: the error text, or null. A run asked
// for while another is under way is refused with an error text.
const char* ps_run(PSClient* client, const char* path);
// The same for a program held in memory.
const char* ps_run_program(PSClient* client, const std::string& program);

// The client whose device the painting operators use and whom the file
// operators tell; null makes the start-up device current.
void ps_make_current(PSClient* client);
PSClient* ps_current_client();
