// The track data subsystem's library (its window and actions live beside this file).
namespace kelmodex::track {}
