// The key codes a console has made of its input and the program has not
// read yet, oldest first: the console appends codes to the string as its
// input comes, and console_read_key takes them from the front. For the
// consoles whose keys come as events or chunks rather than as a stream
// read on demand: the Windows console and the web page.
#pragma once

#include <string>

// Takes the oldest code, 0 to 255, off a queue that holds at least one.
int key_queue_take(std::string& queue);
