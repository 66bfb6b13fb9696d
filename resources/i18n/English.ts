<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>ltr</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>The app cannot open its database. Make sure its data folder is writable and the disk is not full, then start the app again.</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>Close the App</translation>
    </message>
    <message>
        <source>Restart Failed.</source>
        <translation>The app could not restart. Please start it again yourself.</translation>
    </message>
    <message>
        <source>Db Damaged.</source>
        <translation>The program's library was damaged and could not be read. It was kept, unchanged, under the name below, and the program goes on with a new, empty library. Your downloaded course files are untouched; activate your courses again to see them.</translation>
    </message>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>Error %1 while downloading from %2</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Reset APP</source>
        <translation>Reset the App</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>Error %1 occurred while accessing the database. Resetting the app is recommended.</translation>
    </message>
    <message>
        <source>DB Write.</source>
        <translation>The library could not be saved: the disk is full, or the program's data folder cannot be written. What was saved before is kept. Free up disk space or make the folder writable.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>An exam is in progress. Finish it first.</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>Faster playback needs proportionally more processing power. On a slow processor, playback may stutter.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>I Understand</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>Open Sidebar</translation>
    </message>
    <message>
        <source>Toggle Sidebar</source>
        <translation>Toggle Sidebar</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>Mute/Unmute</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>A new version of the app is available.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>This version of the app is no longer supported. Please download and install the new version.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>Unknown error %1-%2 occurred.</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>Download New Version</translation>
    </message>
    <message>
        <source>Course Folder.</source>
        <translation>This course has no storage folder on this computer. Choose one with Change Storage Location in the course's menu, then open the course again.</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>Playing: %1</translation>
    </message>
    <message>
        <source>Played to the end: %1</source>
        <translation>Played to the end: %1</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Playing</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>Always on Top</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>Back to Course List</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>Close Search</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>Scheduled Downloads</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>Course List</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>Add a Course</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>Course Support Page</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>Download Page</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>Show Storage Location</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>Change Storage Location</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>Delete Files</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>Delete Course</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>Choose New Location</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>Are you sure you want to delete the downloaded files of %1?</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>Deleting the course does not delete its files. Are you sure you want to delete %1?</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>Add to Download List</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>Delete File</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>Are you sure you want to delete the downloaded files of %1?</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>Toggle Sidebar</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>Mute/Unmute</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>Open Sidebar</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>Toggle Sidebar</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>Mute/Unmute</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>Open Sidebar</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>Captions</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>Toggle Sidebar</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Play/Pause</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>Mute/Unmute</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>Open Sidebar</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Download List</source>
        <translation>Download List</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>Reset Errors</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>Pause/Resume Downloads</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>Download Help</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;b&gt;The download list is empty.&lt;/b&gt;&lt;br&gt;To add a file, right-click it in the course and choose Add to Download List.</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;b&gt;Scheduled downloads are off.&lt;/b&gt;&lt;br&gt;To turn them on, choose the start and end hours under Scheduled Downloads in the settings.</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>Remove from Download List</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>There is not enough disk space to save the file.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>Error %1 occurred while opening the file.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>Error %1 occurred while writing the file.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>End Exam</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>Start Exam</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>Prerequisite</source>
        <translation>Required for the next lessons</translation>
    </message>
    <message>
        <source>Mark %1</source>
        <translation>Pass mark: %1%</translation>
    </message>
    <message numerus="yes">
        <source>Time %n</source>
        <translation>
            <numerusform>Time limit: %n minute</numerusform>
            <numerusform>Time limit: %n minutes</numerusform>
        </translation>
    </message>
    <message>
        <source>Wait %1</source>
        <translation>Wait before a retake: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Minutes</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Hours</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Days</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message>
        <source>Check Offline.</source>
        <translation>Could not connect to the server.</translation>
    </message>
    <message>
        <source>Time Over.</source>
        <translation>The exam time is over.</translation>
    </message>
    <message>
        <source>Failed %1 of %2.</source>
        <translation>You answered %1 of %2 questions correctly and did not reach the pass mark.</translation>
    </message>
    <message>
        <source>Passed %1 of %2.</source>
        <translation>You answered %1 of %2 questions correctly and reached the pass mark.</translation>
    </message>
    <message>
        <source>Retake In %1</source>
        <translation>You can retake the exam in %1</translation>
    </message>
    <message>
        <source>Time Left %1</source>
        <translation>Time left: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Seconds</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>Redownload</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>Go to Exam</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Course Support</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>Download New Version</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>Error Help</translation>
    </message>
    <message>
        <source>Net Help</source>
        <translation>Network Error Help</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>A new version of the app is available.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>Error %1 occurred while playing audio.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>You have not passed the prerequisite exam for this lesson.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>Error %1 occurred while opening the file.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>Error %1 occurred while reading the file.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>Error %1 occurred while writing the file.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>There is not enough disk space. Free up at least %2 MB on drive %1.</translation>
    </message>
    <message>
        <source>Lcn Offline %1.</source>
        <translation>Network error %1 while updating. You can still use the course offline, but its data may be out of date.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>This version of the app is no longer supported. Please download and install the new version.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>The publisher has not uploaded this file or has removed it from the server.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>This file requires a newer version of the app to be played.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>This file has not been fully uploaded yet.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>Unknown error %1-%2 occurred.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>Error %1 occurred while playing the file.</translation>
    </message>
    <message>
        <source>Play the item again</source>
        <translation>Play the item again</translation>
    </message>
    <message>
        <source>Load the course again</source>
        <translation>Load the course again</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>Network Help</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>Settings Help</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>General Settings</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>Resume Where You Left Off</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>Pause and Resume on Window Focus</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>Scheduled Downloads</translation>
    </message>
    <message>
        <source>From</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>Until</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>The app must be running during these hours.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>Network Settings</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>Buffer</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>Download Low-Complexity Files</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>Video Settings</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>Render Video Using GPU</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>High</source>
        <translation>High</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>Audio Settings</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Output Device</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>Sample Type</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>Mono Audio</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>Amplify Audio</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>Reset the App</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>Resetting the app removes all registered courses but does not delete their files. Are you sure you want to reset the app?</translation>
    </message>
    <message>
        <source>Reset DB</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>The new language takes effect when the app restarts. Do you want to restart it now?</translation>
    </message>
    <message>
        <source>Default Output Device</source>
        <translation>System Default</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Caption Language</source>
        <translation>Caption Language</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>Scheduled Downloads</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>Course List</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>Download List</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>Add a Course</translation>
    </message>
</context>
<context>
    <name>SActivate</name>
    <message>
        <source>Add Course</source>
        <translation>Add a Course</translation>
    </message>
    <message>
        <source>Activate Help.</source>
        <translation>Enter your course's activation code and press Activate, or open the license file you received. The license's courses are added to your library.</translation>
    </message>
    <message>
        <source>Activation Code</source>
        <translation>Activation Code</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Activate</translation>
    </message>
    <message>
        <source>Open Licence File</source>
        <translation>Open License File...</translation>
    </message>
    <message>
        <source>Drop Hint.</source>
        <translation>You can also drop the license file here.</translation>
    </message>
    <message>
        <source>Act Empty.</source>
        <translation>Please enter the activation code.</translation>
    </message>
    <message>
        <source>Act Busy.</source>
        <translation>Activating...</translation>
    </message>
    <message>
        <source>Act Unknown.</source>
        <translation>This activation code is not valid. Please check it and try again.</translation>
    </message>
    <message>
        <source>Act Status %1.</source>
        <translation>The server answered with error %1. Please try again later.</translation>
    </message>
    <message>
        <source>Act Net %1.</source>
        <translation>Network error %1 while activating. Please check your connection and try again.</translation>
    </message>
    <message>
        <source>Act Invalid.</source>
        <translation>The server's answer could not be read. Please try again later.</translation>
    </message>
    <message>
        <source>Act File Read.</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message>
        <source>Act File Invalid.</source>
        <translation>This file is not a valid license file.</translation>
    </message>
    <message>
        <source>Licence Files</source>
        <translation>License Files</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>All Files</translation>
    </message>
    <message>
        <source>Choose Licence File</source>
        <translation>Open License File</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>WLogo</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>CaptionTracks</name>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>Track %1</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Mark as Not Done</source>
        <translation>Mark as Not Done</translation>
    </message>
    <message>
        <source>Mark as Done</source>
        <translation>Mark as Done</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 of %2 done</translation>
    </message>
    <message>
        <source>Up Next</source>
        <translation>Up Next</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Starts in %1 s</source>
        <translation>Starts in %1 s</translation>
    </message>
    <message>
        <source>Play Next Automatically</source>
        <translation>Play Next Automatically</translation>
    </message>
    <message>
        <source>Continue: %1, %2</source>
        <translation>Continue: %1, %2</translation>
    </message>
    <message>
        <source>Reset Progress</source>
        <translation>Reset Progress</translation>
    </message>
    <message>
        <source>Reset %1 Progress?</source>
        <translation>Forget what you have watched, read and marked as done in %1? Passed exams stay passed.</translation>
    </message>
    <message>
        <source>Up next: %1. Starts in %2 s.</source>
        <translation>Up next: %1. Starts in %2 s.</translation>
    </message>
</context>
<context>
    <name>LTime</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>%1 left of %2</source>
        <translation>%1 left of %2</translation>
    </message>
</context>
<context>
    <name>WRate</name>
    <message>
        <source>Playback Rate</source>
        <translation>Playback Rate</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>%1 Web Site</source>
        <translation>%1 Web Site</translation>
    </message>
    <message>
        <source>Opens the publisher's web site in the browser</source>
        <translation>Opens the publisher's web site in the browser</translation>
    </message>
</context>
<context>
    <name>Access</name>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>video</source>
        <translation>video</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>audio</translation>
    </message>
    <message>
        <source>exam</source>
        <translation>exam</translation>
    </message>
    <message>
        <source>file</source>
        <translation>file</translation>
    </message>
    <message>
        <source>text</source>
        <translation>text</translation>
    </message>
    <message>
        <source>open</source>
        <translation>open</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>playing</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>done</source>
        <translation>done</translation>
    </message>
    <message>
        <source>locked until exam %1 is passed</source>
        <translation>locked until exam %1 is passed</translation>
    </message>
</context>
<context>
    <name>MImage</name>
    <message>
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
</context>
<context>
    <name>RichText</name>
    <message>
        <source>(shortened)</source>
        <translation>(shortened)</translation>
    </message>
</context>
</TS>
