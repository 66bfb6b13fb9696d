// The content hosts' answers: the bytes of a media file from the asked offset to its end,
// for both the playback downloader and the download list. Called on the connection threads
// of every content listener.
#pragma once

#include "server/Answer.h"

class Publisher;

class ContentHost {
 public:
  explicit ContentHost(const Publisher& publisher) : publisher(publisher) {}

  // GET /LID/ACCESS/CID/FILE?bytes=N&r=N&f=N&v=N
  Answer Handle(const httplib::Request& req) const;

 private:
  const Publisher& publisher;
};
