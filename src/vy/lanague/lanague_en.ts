<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>VYHomeWidget</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>退出启动器会中断游戏安装，是否确认关闭？</source>
        <translation>Exit launcher will stop installing, do you wish to exit now?</translation>
    </message>
    <message>
        <source>退出启动器会中断游戏下载，是否确认关闭？</source>
        <translation>Exit launcher will stop downloading, do you wish to exit now?</translation>
    </message>
    <message>
        <source>正在修复游戏客户端，关闭将打断游戏修复，是否确定关闭？</source>
        <translation>We are fixing the Game Client. Closing the current session will interrupt the fixing process. Proceed to close?</translation>
    </message>
    <message>
        <source>游戏修复提示</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>您确定要进行游戏客户端修复吗？确定修复后，将对您当前已安装的游戏目录进行扫描和修复，请耐心等待。</source>
        <translation>Are you sure you want to repair the Game Client?
If you confirm, we will scan the game directory and fix its content. It might take a while.</translation>
    </message>
    <message>
        <source>正在更新游戏客户端，请等待操作完成后重试。</source>
        <translation>Game updating. Please try again after the update.</translation>
    </message>
    <message>
        <source>正在修复游戏客户端，请等待操作完成后重试。</source>
        <translation>Repairing game files. Please try again after the repair is complete.</translation>
    </message>
    <message>
        <source>启动器版本更新</source>
        <translation>Launcher version update</translation>
    </message>
</context>
<context>
    <name>VYCommonAlert</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>VYAlertDialog</name>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>VYErrorDialog</name>
    <message>
        <source>安装失败</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>文件安装失败，建议重试</source>
        <translation>File installation failed. It is recommended to try again</translation>
    </message>
    <message>
        <source>文件下载错误，请检查网络后重试</source>
        <translation>The file download failed. It is recommended to check the network and try again</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>VYDiskAlert</name>
    <message>
        <source>Trevanis</source>
        <translation>Trevanis: Ashmoor</translation>
    </message>
    <message>
        <source>%1盘磁盘空间不足</source>
        <translation>Insufficient disk space on %1 Drive</translation>
    </message>
    <message>
        <source>磁盘空间不足:%1</source>
        <translation>Insufficient disk space：%1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>VYLogDialog</name>
    <message>
        <source>安装日志</source>
        <translation>Installation log</translation>
    </message>
</context>
<context>
    <name>VYSettingDialog</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>启动器语言:</source>
        <translation>Launcher language：</translation>
    </message>
    <message>
        <source>启动设置:</source>
        <translation>Launch setting：</translation>
    </message>
    <message>
        <source>开机自启</source>
        <translation>Launch on startup</translation>
    </message>
    <message>
        <source>关闭主界面时:</source>
        <translation>When main window is closed：</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>Minimize to system tray</translation>
    </message>
    <message>
        <source>启动器版本:</source>
        <translation>Launcher version：</translation>
    </message>
    <message>
        <source>关于:</source>
        <translation>About：</translation>
    </message>
    <message>
        <source>用户协议</source>
        <translation>Terms of Service</translation>
    </message>
    <message>
        <source>隐私政策</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>VYSocialCellWidget</name>
    <message>
        <source>点击跳转</source>
        <translation>To this page</translation>
    </message>
</context>
<context>
    <name>VYStartupGame</name>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>进入游戏</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>版本内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>正在运行...</source>
        <translation>Executing...</translation>
    </message>
    <message>
        <source>最新版本：%1</source>
        <translation>Latest version：%1</translation>
    </message>
    <message>
        <source>当前版本: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>游戏版本更新</source>
        <translation>Game version update</translation>
    </message>
</context>
<context>
    <name>VYCheckGameFiles</name>
    <message>
        <source>正在检查游戏资源</source>
        <translation>Verifying file integrity</translation>
    </message>
    <message>
        <source>游戏更新</source>
        <translation>Game Update</translation>
    </message>
</context>
<context>
    <name>VYStartDownloadGame</name>
    <message>
        <source>&lt;div&gt;&lt;span style=&quot;color:#ffffff;&quot;&gt;%1&lt;/span&gt;&lt;a href=&quot;%3&quot; style=&quot;text-decoration:none;&quot;&gt;&lt;span style=&quot;color:#7aafff;&quot;&gt;%2&lt;/span&gt;&lt;/a&gt;&lt;/div&gt;</source>
        <translation>&lt;div&gt;&lt;span style=&quot;color:#ffffff;&quot;&gt;%1&lt;/span&gt;&lt;a href=&quot;%3&quot; style=&quot;text-decoration:none;&quot;&gt;&lt;span style=&quot;color:#7aafff;&quot;&gt;%2&lt;/span&gt;&lt;/a&gt;&lt;/div&gt;</translation>
    </message>
    <message>
        <source>已下载？</source>
        <translation>Already downloaded?</translation>
    </message>
    <message>
        <source> 手动指定目录</source>
        <translation> Select folder to import</translation>
    </message>
    <message>
        <source>下载游戏</source>
        <translation>Download game</translation>
    </message>
    <message>
        <source>最新版本：%1</source>
        <translation>Latest version：%1</translation>
    </message>
    <message>
        <source>所需空间：%1  可用空间：%2</source>
        <translation>Disk space required：%1  Available：%2</translation>
    </message>
    <message>
        <source>error</source>
        <translation>error</translation>
    </message>
    <message>
        <source>路径长度超出允许范围</source>
        <translation>Path length has exceeded the limit</translation>
    </message>
    <message>
        <source>路径无效</source>
        <translation>Invalid path</translation>
    </message>
</context>
<context>
    <name>VYDownloadGame</name>
    <message>
        <source>安装日志</source>
        <translation>Installation log</translation>
    </message>
    <message>
        <source>下载版本：%1</source>
        <translation>Download version：%1</translation>
    </message>
    <message>
        <source>下载速度：%1/S</source>
        <translation>Download speed：%1/S</translation>
    </message>
    <message>
        <source>剩余时间：%1</source>
        <translation>Remaining time：%1</translation>
    </message>
</context>
<context>
    <name>VYDownHomeWidget</name>
    <message>
        <source>正在检查更新</source>
        <translation>Checking for updates</translation>
    </message>
    <message>
        <source>正在检查游戏资源...</source>
        <translation>Verifying file integrity...</translation>
    </message>
    <message>
        <source>正在解压文件，请勿关闭</source>
        <translation>Extracting files... Do not close</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>游戏不存在</source>
        <translation>Game not found</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>磁盘空间不足，请清理空间后重试。</source>
        <translation>Insufficient storage space. Please free some space and try again.</translation>
    </message>
    <message>
        <source>游戏安装完成</source>
        <translation>Game Installed</translation>
    </message>
    <message>
        <source>游戏修复完成</source>
        <translation>Game Repair completed</translation>
    </message>
    <message>
        <source>游戏更新完成</source>
        <translation>Game update completed</translation>
    </message>
    <message>
        <source>游戏修复完成，请开始游戏。</source>
        <translation>Game Repair completed. You can start playing now.</translation>
    </message>
    <message>
        <source>游戏文件完整，请开始游戏。</source>
        <translation>The integrity of your Game files is verified. You can start playing now.</translation>
    </message>
    <message>
        <source>文件解压失败，请点击【修复】按钮进行检查和修复缺失的文件。</source>
        <translation>Failed to unzip files. Please press REPAIR to check and repair the missing files.</translation>
    </message>
</context>
<context>
    <name>VYPlacardDialog</name>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>是否退出启动器？</source>
        <translation>Close the launcher?</translation>
    </message>
</context>
<context>
    <name>VYDownloadBottomWidget</name>
    <message>
        <source>更新完成</source>
        <translation>Update complete</translation>
    </message>
    <message>
        <source>重新启动</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>剩余时间：</source>
        <translation>Remaining time：</translation>
    </message>
    <message>
        <source>下载速度：</source>
        <translation>Download speed：</translation>
    </message>
</context>
</TS>
