// Where a segment's items come from when the pane makes them only once needed: the course
// pane implements it from its model. Main thread.
#pragma once

class QString;
class WSegment;

class SegmentSource {
 public:
  // Makes the items of the segment's body that are not made yet.
  virtual void Fill(WSegment* segment) = 0;
  // Whether an item of the segment's body that is not made yet matches the search query.
  virtual bool Unmade(const WSegment* segment, const QString& query) const = 0;

 protected:
  ~SegmentSource() = default;
};
