// What the desktop's media controls need of the window: the media items they name, and the
// playback entry points the footer and the keyboard use. The main window implements it.
// Main thread.
#pragma once

class WContent;
class WMedia;

class MediaHost {
 public:
  // The media item open in the player (started and not stopped), or null.
  virtual WMedia* OpenMedia() const = 0;
  // The last media item started (kept for Retry), or null.
  virtual WMedia* LastMedia() const = 0;
  // The media item after (step 1) or before (step -1) the current item in the course
  // pane's order, or the last media item started when nothing is open; null when none.
  virtual WMedia* Neighbour(int step) const = 0;
  // Whether the open item can be sought in (its container is open).
  virtual bool CanSeek() const = 0;
  virtual void Start(WContent* item) = 0;
  virtual void Stop(bool keepView, bool final) = 0;
  virtual void TogglePause() = 0;
  virtual void Jump(int second) = 0;

 protected:
  ~MediaHost() = default;
};
