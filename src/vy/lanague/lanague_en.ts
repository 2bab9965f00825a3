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
</TS>
